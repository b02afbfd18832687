/*
 * Fills a ServerCertificate from the first certificate of the chain that libcurl collected during
 * the handshake. Each collected field is a "name:value" line. Subject and issuer are kept as text,
 * the two validity dates are parsed, and the PEM is reduced to a SHA-256 fingerprint of its DER.
 * With no chain, the certificate stays default.
 */
#include "ftp/CurlCertificate.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QStringList>

namespace ladewart {

namespace {

// "Dec  3 11:54:07 2026 GMT", as OpenSSL writes the validity of a certificate.
QDateTime CertificateTime(const QString& text)
{
    // simplified() folds the double blank before a one-digit day into one, so "MMM d" matches. The
    // C locale keeps the month names English, and text that does not match gives an invalid
    // QDateTime.
    return QLocale::c().toDateTime(text.simplified(), QStringLiteral("MMM d HH:mm:ss yyyy t"));
}

// The SHA-256 of the certificate's DER in the form hosters publish: "D2:F9:...".
QString Fingerprint(const QString& pem)
{
    QByteArray base64;
    // Lines starting "-----" are the BEGIN and END armour; only the base64 body between them is
    // kept.
    for (const QString& line : pem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("-----")))
            base64 += line.trimmed().toLatin1();
    const QByteArray::FromBase64Result der =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    // A base64 error or an empty body gives an empty fingerprint instead of the hash of nothing.
    if (!der || der.decoded.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(der.decoded, QCryptographicHash::Sha256).toHex(':'))
        .toUpper();
}

} // namespace

ServerCertificate CertificateOf(CURL* handle)
{
    ServerCertificate certificate;
    curl_certinfo* chain = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CERTINFO, &chain) != CURLE_OK || !chain || chain->num_of_certs < 1)
        return certificate;
    // Only certinfo[0] is read, the server's own certificate.
    for (const curl_slist* field = chain->certinfo[0]; field; field = field->next) {
        const QString entry = QString::fromUtf8(field->data);
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        const QString name = entry.left(colon);
        const QString value = entry.mid(colon + 1);
        if (name == QLatin1String("Subject"))
            certificate.subject = value;
        else if (name == QLatin1String("Issuer"))
            certificate.issuer = value;
        else if (name == QLatin1String("Start date"))
            certificate.validFrom = CertificateTime(value);
        else if (name == QLatin1String("Expire date"))
            certificate.validUntil = CertificateTime(value);
        else if (name == QLatin1String("Cert"))
            certificate.fingerprint = Fingerprint(value);
    }
    return certificate;
}

} // namespace ladewart
