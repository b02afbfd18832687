#include "ftp/CurlErrors.h"

#include <QByteArray>

namespace ladewart {

namespace {

// The verification numbers below are OpenSSL's (X509_V_ERR_...); other TLS libraries count
// differently, so their refusals stay unnamed.
bool VerifiedByOpenSsl()
{
    static const bool openSsl = [] {
        const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
        return version && version->ssl_version &&
               QByteArray(version->ssl_version).startsWith(QByteArrayLiteral("OpenSSL"));
    }();
    return openSsl;
}

} // namespace

TransportError ErrorFor(CURLcode code)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
        return TransportError::Refused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return TransportError::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransportError::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
        return TransportError::CannotConnect;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return TransportError::ConnectionAborted;
    case CURLE_URL_MALFORMAT:
        return TransportError::InvalidServer;
    case CURLE_ABORTED_BY_CALLBACK:
        return TransportError::Cancelled;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        return TransportError::TlsUnavailable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
        return TransportError::CertificateRefused;
    default:
        return TransportError::Internal;
    }
}

CertificateProblem ProblemOf(CURLcode code, CURL* handle)
{
    if (code == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
        return CertificateProblem::KeyChanged;
    long verdict = 0;
    if (code != CURLE_PEER_FAILED_VERIFICATION || !VerifiedByOpenSsl() ||
        curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verdict) != CURLE_OK)
        return CertificateProblem::Other;
    switch (verdict) {
    case 1: // libcurl's "no verdict yet": it refused a sound chain by the one check it makes first, the name
        return CertificateProblem::WrongName;
    case 9:
        return CertificateProblem::NotYetValid;
    case 10:
        return CertificateProblem::Expired;
    case 18:
        return CertificateProblem::SelfSigned;
    case 2:  // the issuer's certificate is unknown
    case 19: // the chain ends at a self-signed authority nobody trusts here
    case 20: // the issuer's certificate is not in the local store
    case 21: // nothing to check the first certificate against
        return CertificateProblem::UnknownIssuer;
    default:
        return CertificateProblem::Other;
    }
}

} // namespace ladewart
