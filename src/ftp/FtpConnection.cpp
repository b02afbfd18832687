#include "ftp/FtpConnection.h"

#include "ftp/CrLfEncoder.h"
#include "util/PathHelpers.h"
#include "util/SystemErrorText.h"

#include <curl/curl.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <poll.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace ladewart {

namespace {

constexpr int defaultTimeoutSeconds = 60;
constexpr qint64 pumpIntervalMs = 200;
constexpr int ftpPort = 21;
constexpr int implicitFtpsPort = 990;
// Removing a temporary file after a cancel must not hold up the end of the program.
constexpr long cleanupMilliseconds = 1500;
// No leading dot: some servers (pure-ftpd -x) refuse every name that starts with one.
const QString temporarySuffix = QStringLiteral(".ladewart-tmp");
// A pin no key has: connecting with it makes libcurl name the key the server really shows.
const char* const probePin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

// The one place where a libcurl result becomes one of our error kinds.
FtpError ErrorFor(CURLcode code)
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
        return FtpError::Refused;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return FtpError::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return FtpError::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
        return FtpError::CannotConnect;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return FtpError::ConnectionAborted;
    case CURLE_URL_MALFORMAT:
        return FtpError::InvalidServer;
    case CURLE_ABORTED_BY_CALLBACK:
        return FtpError::Cancelled;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
        return FtpError::TlsUnavailable;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
        return FtpError::CertificateRefused;
    default:
        return FtpError::Internal;
    }
}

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

// Why the certificate check refused the server of the last transfer.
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

// "Dec  3 11:54:07 2026 GMT", as OpenSSL writes the validity of a certificate.
QDateTime CertificateTime(const QString& text)
{
    return QLocale::c().toDateTime(text.simplified(), QStringLiteral("MMM d HH:mm:ss yyyy t"));
}

// The SHA-256 of the certificate's DER in the form hosters publish: "D2:F9:...".
QString Fingerprint(const QString& pem)
{
    QByteArray base64;
    for (const QString& line : pem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("-----")))
            base64 += line.trimmed().toLatin1();
    const QByteArray::FromBase64Result der =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!der || der.decoded.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(der.decoded, QCryptographicHash::Sha256).toHex(':'))
        .toUpper();
}

// The server's own certificate, the first of the chain libcurl collected (CURLOPT_CERTINFO).
ServerCertificate CertificateOf(CURL* handle)
{
    ServerCertificate certificate;
    curl_certinfo* chain = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CERTINFO, &chain) != CURLE_OK || !chain || chain->num_of_certs < 1)
        return certificate;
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

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using CommandList = std::unique_ptr<curl_slist, ListDeleter>;

bool GlobalInit()
{
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// CR, LF or NUL would end or cut an FTP command and let text slip in as a command of its own.
bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// "host", "host:port", "[v6]:port", "[v6]" or a bare v6 literal, as the authority of an ftp URL.
std::optional<QByteArray> UrlAuthority(const QString& server, int defaultPort)
{
    QString host = server;
    QString port = QString::number(defaultPort);
    bool v6 = false;
    if (server.startsWith(QLatin1Char('['))) {
        const qsizetype close = server.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            port = rest.mid(1);
        }
        v6 = true;
    } else if (server.count(QLatin1Char(':')) > 1) {
        v6 = true;
    } else if (const qsizetype colon = server.indexOf(QLatin1Char(':')); colon >= 0) {
        host = server.left(colon);
        port = server.mid(colon + 1);
    }

    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    const bool digitsOnly = std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); });
    if (!portOk || !digitsOnly || portNumber < 1 || portNumber > 0xFFFF || host.isEmpty())
        return std::nullopt;

    const QString forbidden = v6 ? QStringLiteral(" /\\?#@[]") : QStringLiteral(" /\\?#@:[]%");
    const bool hostOk = std::none_of(host.begin(), host.end(), [&](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c);
    });
    if (!hostOk)
        return std::nullopt;
    if (v6) // a zone id ("%eth0") is written "%25eth0" inside a URL
        host = QLatin1Char('[') + QString(host).replace(QLatin1Char('%'), QStringLiteral("%25")) +
               QLatin1Char(']');
    return (host + QLatin1Char(':') + QString::number(portNumber)).toUtf8();
}

// One command of a transfer and the server's final reply to it.
struct Exchange
{
    QByteArray command; // as sent; a password is left out
    QList<QByteArray> reply;

    int code() const { return reply.isEmpty() ? 0 : reply.first().left(3).toInt(); }
    bool accepted() const { return code() >= 100 && code() < 400; }
};

// Watches the control connection of one transfer: whether it got past the login, each command
// with the server's reply, and the key hash libcurl names when it checks a pin.
class ControlLog
{
public:
    // reusing: the transfer expects the connection of the one before, already logged in.
    explicit ControlLog(bool reusing) : m_greeted(reusing), m_reusing(reusing) {}

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* log = static_cast<ControlLog*>(self);
        if (type == CURLINFO_HEADER_OUT)
            log->take(log->m_outPending, data, size, &ControlLog::commandSent);
        else if (type == CURLINFO_HEADER_IN)
            log->take(log->m_inPending, data, size, &ControlLog::replyLine);
        else if (type == CURLINFO_TEXT)
            log->text(QByteArray(data, qsizetype(size)));
        return 0;
    }

    bool pastLogin() const { return m_pastLogin; }
    // The server greeted although the connection was to be reused: libcurl logged in again.
    bool loggedInAgain() const { return m_loggedInAgain; }
    QByteArray lastVerb() const { return m_lastVerb; }
    QString lastReply() const { return QString::fromUtf8(m_reply.join("\r\n")); }
    QString serverKey() const { return m_serverKey; }
    const QList<Exchange>& exchanges() const { return m_exchanges; }

private:
    // Lines may arrive in pieces; only whole lines count.
    void take(QByteArray& pending, const char* data, size_t size,
              void (ControlLog::*onLine)(const QByteArray&))
    {
        pending.append(data, qsizetype(size));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            (this->*onLine)(line);
        }
    }

    void text(const QByteArray& text)
    {
        static const QByteArray marker = "public key hash: ";
        const qsizetype at = text.indexOf(marker);
        if (at >= 0)
            m_serverKey = QString::fromLatin1(text.mid(at + marker.size()).trimmed());
    }

    static bool StartsWithCode(const QByteArray& line)
    {
        return line.size() >= 3 &&
               std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    }

    void commandSent(const QByteArray& line)
    {
        m_commandSent = true;
        // Before the server's greeting only a proxy hears us (the tunnel request): still connecting.
        if (!m_greeted)
            return;
        static const QList<QByteArray> loginVerbs{"USER", "PASS", "ACCT", "PWD",  "AUTH",
                                                  "PBSZ", "PROT", "SYST", "FEAT", "OPTS"};
        m_lastVerb = line.left(line.indexOf(' ')).toUpper();
        m_exchanges.append({m_lastVerb == "PASS" ? m_lastVerb : line, {}});
        if (!loginVerbs.contains(m_lastVerb))
            m_pastLogin = true;
    }

    // A reply ends with a line of its three-digit code followed by a blank (or nothing).
    void replyLine(const QByteArray& line)
    {
        // A proxy's answer to the tunnel request is no reply of the FTP server.
        if (!m_greeted && !StartsWithCode(line))
            return;
        if (m_reusing && !m_commandSent)
            m_loggedInAgain = true;
        m_greeted = true;
        if (m_replyDone) {
            m_reply.clear();
            m_replyDone = false;
        }
        m_reply.append(line);
        const QByteArray code = m_reply.first().left(3);
        if (StartsWithCode(code) && line.startsWith(code) && (line.size() == 3 || line.at(3) == ' ')) {
            m_replyDone = true;
            // A preliminary reply (150 before the data) is followed by the final one.
            if (!m_exchanges.isEmpty())
                m_exchanges.last().reply = m_reply;
        }
    }

    QByteArray m_outPending;
    QByteArray m_inPending;
    QList<QByteArray> m_reply;
    QList<Exchange> m_exchanges;
    QByteArray m_lastVerb;
    QString m_serverKey;
    bool m_replyDone = true;
    bool m_greeted;
    bool m_reusing;
    bool m_commandSent = false;
    bool m_pastLogin = false;
    bool m_loggedInAgain = false;
};

// The local file as libcurl reads it: as it is, or with line ends made CR LF for ASCII mode.
class UploadSource
{
public:
    UploadSource(const QString& path, bool text) : m_file(path), m_text(text) {}

    FtpResult open()
    {
        if (m_file.open(QIODevice::ReadOnly))
            return {};
        // A file the system cannot even look at (its path too long) is there all the same.
        const LocalFileState local = localFileState(m_file.fileName());
        if (local.presence != FilePresence::Unreadable)
            return FtpFailure(m_file.exists() ? FtpError::LocalAccessDenied : FtpError::LocalFileMissing,
                              FtpStep::Put);
        FtpResult unreadable = FtpFailure(FtpError::LocalAccessDenied, FtpStep::Put);
        unreadable.detail = SystemErrorText(local.error);
        return unreadable;
    }

    bool failed() const { return m_failed; }
    qint64 sent() const { return m_sent; }

    // Whether a stored size is all that was sent: for text with CR LF or, as a server that turns
    // them into its own line ends stores it, with LF.
    bool isWhole(qint64 stored) const
    {
        return stored == m_sent || (m_text && stored == m_sent - m_lineFeeds);
    }

    static size_t read(char* buffer, size_t size, size_t count, void* self)
    {
        return static_cast<UploadSource*>(self)->fill(buffer, qsizetype(size) * qsizetype(count));
    }

private:
    size_t fill(char* buffer, qsizetype room)
    {
        if (!m_text)
            return deliver(buffer, m_file.read(buffer, room));
        if (m_encodedAt == m_encoded.size()) {
            QByteArray raw(qMin<qsizetype>(room, 64 * 1024), Qt::Uninitialized);
            const qint64 got = m_file.read(raw.data(), raw.size());
            if (got < 0)
                return deliver(buffer, got);
            m_encoded.resize(2 * got);
            m_encoded.resize(m_encoder.encode(raw.constData(), got, m_encoded.data()));
            m_encodedAt = 0;
        }
        const qsizetype n = qMin(room, m_encoded.size() - m_encodedAt);
        std::copy_n(m_encoded.constData() + m_encodedAt, n, buffer);
        m_encodedAt += n;
        return deliver(buffer, n);
    }

    size_t deliver(const char* buffer, qint64 got)
    {
        if (got < 0) {
            m_failed = true;
            return CURL_READFUNC_ABORT;
        }
        m_sent += got;
        if (m_text)
            m_lineFeeds += std::count(buffer, buffer + got, '\n');
        return size_t(got);
    }

    QFile m_file;
    bool m_text;
    bool m_failed = false;
    qint64 m_sent = 0;
    qint64 m_lineFeeds = 0;
    CrLfEncoder m_encoder;
    QByteArray m_encoded;
    qsizetype m_encodedAt = 0;
};

size_t CollectListing(char* data, size_t size, size_t count, void* listing)
{
    static_cast<QByteArray*>(listing)->append(data, qsizetype(size) * qsizetype(count));
    return size * count;
}

long Seconds(int value)
{
    return value > 0 ? value : defaultTimeoutSeconds;
}

CommandList Commands(const QStringList& commands)
{
    CommandList list;
    for (const QString& command : commands) {
        curl_slist* grown = curl_slist_append(list.get(), command.toUtf8().constData());
        if (!grown)
            return {};
        static_cast<void>(list.release()); // the same list, now one longer
        list.reset(grown);
    }
    return list;
}

// What one libcurl transfer on the kept handle does besides connecting.
struct Transfer
{
    explicit Transfer(FtpStep failedStep, QStringList commands = {})
        : step(failedStep), quote(std::move(commands))
    {
    }

    FtpStep step;          // the step a failure after the login is reported as
    QStringList quote;     // commands before the transfer
    QStringList preQuote;  // commands right before STOR
    QStringList postQuote; // commands after a successful STOR
    QString name;          // the file stored; empty for commands only
    UploadSource* source = nullptr;
    QByteArray* listing = nullptr; // set: list the names of the current folder into it
    bool cleanup = false;          // runs after a cancel, briefly, and may not be cancelled
    bool placed = false;           // relies on the folder the connection is in
};

// A command the server may refuse without ending the transfer; its reply is looked at afterwards.
QString Lenient(const QString& command)
{
    return QStringLiteral("*") + command;
}

// Text that would break a command never reaches the server: not even a connection is made.
std::optional<FtpResult> UnsafeInput(const FtpEndpoint& endpoint, const QString& folder, const QString& name,
                                     FtpStep finalStep)
{
    if (HasLineBreakOrNul(endpoint.user) || HasLineBreakOrNul(endpoint.password))
        return FtpFailure(FtpError::InvalidInput, FtpStep::Connect);
    if (!FtpConnection::isSendable(folder))
        return FtpFailure(FtpError::InvalidInput, FtpStep::Folder);
    if (name.isEmpty() || !FtpConnection::isSendable(name))
        return FtpFailure(FtpError::InvalidInput, finalStep);
    return std::nullopt;
}

bool IsBelow(const QString& folder)
{
    return !folder.startsWith(QLatin1Char('/'));
}

// Why a store lost its data connection, and in active mode what helps.
QString DataConnectionText(bool active)
{
    QString text = QStringLiteral("Die Datenverbindung zum Server kam nicht zustande oder brach ab.");
    if (active)
        text += QStringLiteral(
            " Im aktiven Modus baut der Server sie zu diesem Rechner auf; das scheitert oft an "
            "Firewalls und über FTPS. Bitte den passiven Modus wählen („Passives FTP“).");
    return text;
}

// A deletion of a file that is not on the server: done.
FtpResult GoneAlready()
{
    FtpResult gone;
    gone.note = QStringLiteral("Die Datei war auf dem Server nicht mehr vorhanden.");
    return gone;
}

// The outcome of renaming a stored temporary file into place.
struct Renamed
{
    FtpResult result;
    bool renamesNothing = false; // the server refused RNFR: it renames nothing at all
    bool targetGone = false;     // the old copy was deleted on the way
};

} // namespace

struct FtpConnection::State
{
    MultiHandle multi; // holds the one connection between transfers; outlives the easy handle
    EasyHandle easy;
    curl_socket_t controlSocket = CURL_SOCKET_BAD; // of the connection held
    FtpEndpoint endpoint;
    std::function<void()> pump;
    bool connected = false; // a logged-in control connection is held
    // Where it is, as asked for ("" the login folder); none when that is not known for certain.
    std::optional<QString> folder = QString();
    QString entryPath;      // the login folder as the server named it
    bool asciiType = false; // TYPE A was sent last, behind libcurl's back
    // What the server is like, kept until the endpoint changes.
    std::optional<bool> offersSize;  // known once the server answered FEAT
    bool deleteBeforeRename = false; // the server refuses to rename over an existing file
    bool renameRefused = false;      // the server renames nothing, so files go under their names
    bool onlyTls13 = false;          // the server refused a handshake that offered at most TLS 1.2
    bool cancelled = false;
    bool inCleanup = false;
    ControlLog* running = nullptr;        // the transfer in progress
    QElapsedTimer sincePump;              // since the running transfer began or last let events in
    std::optional<FtpResult> unreachable; // the cycle's other jobs fail with this at once
    QString unentered;                    // the level the last enterFolder could not enter
    QSet<QString> visited;                // folders entered since the endpoint was set
    bool lastReused = false;              // the last failed transfer ran on a connection held before
    bool dataConnectionFailed = false;    // a transfer of the running operation lost its data connection
    QByteArray lastVerb;                  // the last command of the last transfer
    QList<Exchange> exchanges;            // the commands of the last transfer with their replies

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* state = static_cast<State*>(self);
        if (state->inCleanup)
            return 0;
        // A quick transfer runs through undisturbed; a slow one or a wait lets events in a few
        // times a second.
        if (state->pump && state->sincePump.hasExpired(pumpIntervalMs)) {
            state->pump();
            state->sincePump.start();
        }
        const bool reconnected = state->running && state->running->loggedInAgain();
        return state->cancelled || reconnected ? 1 : 0;
    }

    // A plain connection whose server has closed it, or said something unasked (421 before it
    // closes), shows as readable; libcurl would log in again behind our back, in the login folder.
    bool stillOpen() const
    {
        if (!connected)
            return false;
        if (endpoint.tls != TlsMode::None)
            return true; // TLS records can wait unread on a healthy connection; the login check catches it
        if (controlSocket == CURL_SOCKET_BAD)
            return false;
        pollfd watched{controlSocket, POLLIN, 0};
        return ::poll(&watched, 1, 0) == 0;
    }

    // Closes the connection for real: libcurl would keep one in an unknown state after a failure,
    // in whatever folder, and hand it to a later transfer.
    void dropConnection()
    {
        // The multi handle's cleanup says QUIT on a connection still open.
        easy.reset();
        multi.reset();
        controlSocket = CURL_SOCKET_BAD;
        connected = false;
        asciiType = false;
        folder = QString(); // a new connection starts in the login folder
    }

    // The endpoint changed: what was learnt of the server no longer holds.
    void forgetServer()
    {
        offersSize.reset();
        deleteBeforeRename = false;
        renameRefused = false;
        visited.clear();
    }

    // The folder changes from where the connection is to target; none when that cannot be known.
    std::optional<QStringList> route(const QString& target) const
    {
        if (folder == target)
            return QStringList();
        QStringList commands;
        if ((target.isEmpty() || IsBelow(target)) && folder != QString()) {
            if (entryPath.isEmpty())
                return std::nullopt;
            commands << QStringLiteral("CWD ") + entryPath;
        }
        if (!target.isEmpty())
            commands << QStringLiteral("CWD ") + target;
        return commands;
    }

    // A transfer in the folder the connection is in.
    Transfer here(FtpStep step, QStringList commands = {}) const
    {
        Transfer transfer(step, std::move(commands));
        transfer.placed = folder != QString();
        return transfer;
    }

    // The server's answer to a command of the last transfer; none when it was not sent.
    Exchange answerTo(const QString& command) const
    {
        const QByteArray sent = command.toUtf8();
        const auto found = std::find_if(exchanges.rbegin(), exchanges.rend(),
                                        [&](const Exchange& exchange) { return exchange.command == sent; });
        return found == exchanges.rend() ? Exchange() : *found;
    }

    bool accepted(const QString& command) const { return answerTo(command).accepted(); }

    // A server reply as it may be shown: some servers repeat the password they were given.
    QString shown(QString reply) const
    {
        if (!endpoint.password.isEmpty())
            reply.replace(endpoint.password, QStringLiteral("***"));
        return reply;
    }

    // The refusal of the last command of the last transfer.
    FtpResult refusal(FtpStep step) const
    {
        const QList<QByteArray> reply = exchanges.isEmpty() ? QList<QByteArray>() : exchanges.last().reply;
        return FtpFailure(FtpError::Refused, step, shown(QString::fromUtf8(reply.join("\r\n"))));
    }

    // What the server offers, from its answer to FEAT: one feature a line after the first.
    void learnFeatures()
    {
        const Exchange feat = answerTo(QStringLiteral("FEAT"));
        if (feat.reply.isEmpty())
            return;
        offersSize = feat.code() == 211 &&
                     std::any_of(feat.reply.begin() + 1, feat.reply.end(), [](const QByteArray& line) {
                         const QByteArray feature = line.trimmed().toUpper();
                         return feature == "SIZE" || feature.startsWith("SIZE ");
                     });
    }

    // Runs one command in the folder the connection is in; whether the server did it.
    bool done(FtpStep step, const QString& command)
    {
        return run(here(step, {Lenient(command)})) && accepted(command);
    }

    FtpResult run(const Transfer& transfer);
    CURLcode perform();
    FtpResult changeTo(const QString& target, bool& entered);
    FtpResult enterFolder(const QString& target, bool makeFolders, const QString& configured);
    // Nothing once in target; else the deletion's outcome.
    std::optional<FtpResult> enterForDeletion(const QString& target);
    FtpResult walkTo(const QString& target, bool makeFolders, const QString& configured);
    bool wasIn(const QString& configured) const;
    FtpResult store(const FtpUpload& request, const QString& target);
    FtpResult storeSettlingRefusal(const FtpUpload& request, const QString& target);
    Renamed renameInto(const QString& temporary, const QString& name);
    FtpResult runWithOneReconnect(const std::function<FtpResult()>& attempt);
    FtpResult probeServerKey(FtpResult refused);
    void removeQuietly(const QString& remoteFolder, const QString& name);
    bool listed(const QString& name);
};

FtpResult FtpConnection::State::run(const Transfer& transfer)
{
    if (!GlobalInit())
        return FtpFailure(FtpError::Internal, FtpStep::Open);
    const bool implicit = endpoint.tls == TlsMode::Implicit;
    const std::optional<QByteArray> authority =
        UrlAuthority(endpoint.server, implicit ? implicitFtpsPort : ftpPort);
    if (!authority)
        return FtpFailure(FtpError::InvalidServer, FtpStep::Connect);

    const bool reusing = stillOpen();
    if (connected && !reusing) {
        dropConnection();
        if (transfer.placed) {
            // Lost since the folder was entered: the caller starts over on a connection of its own.
            lastReused = true;
            return FtpFailure(FtpError::ConnectionAborted, transfer.step);
        }
    }
    if (!easy)
        easy.reset(curl_easy_init());
    if (!easy)
        return FtpFailure(FtpError::Internal, FtpStep::Open);
    QStringList commands = transfer.quote;
    // A new connection asks what the server offers until it is known.
    if (!reusing && !offersSize)
        commands.prepend(Lenient(QStringLiteral("FEAT")));
    const CommandList quote = Commands(commands);
    const CommandList preQuote = Commands(transfer.preQuote);
    const CommandList postQuote = Commands(transfer.postQuote);
    if ((!commands.isEmpty() && !quote) || (!transfer.preQuote.isEmpty() && !preQuote) ||
        (!transfer.postQuote.isEmpty() && !postQuote))
        return FtpFailure(FtpError::Internal, FtpStep::Open);

    CURL* h = easy.get();
    // A reset keeps the connection and TLS session caches: only the options start afresh.
    curl_easy_reset(h);
    ControlLog control(reusing);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The path of the URL is only the name: we change folders ourselves, so an absolute folder
    // stays absolute and a failure shows which step it was.
    const QByteArray url = QByteArray(implicit ? "ftps://" : "ftp://") + *authority + '/' +
                           QUrl::toPercentEncoding(transfer.name);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, reusing ? 0L : 1L);
    // A proxy from the environment is used. Through an HTTP proxy only a tunnel keeps this an FTP
    // session; a plain proxied request would drop the folder change and upload elsewhere.
    curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
    const QByteArray user = endpoint.user.toUtf8();
    const QByteArray password = endpoint.password.toUtf8();
    if (!endpoint.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(h, CURLOPT_FTPPORT, endpoint.active ? "-" : nullptr);
    const FtpTimeouts& timeouts = endpoint.timeouts;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, Seconds(timeouts.connectSeconds));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, 1000L * Seconds(timeouts.connectSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(timeouts.stallSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, Seconds(timeouts.stallSeconds));
    if (transfer.cleanup)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, cleanupMilliseconds);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &ControlLog::debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &control);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L); // the debug function only runs in verbose mode
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &State::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    const QByteArray caFile = endpoint.caFile.toUtf8();
    const QByteArray pin = endpoint.pinnedKey.toLatin1();
    if (endpoint.tls != TlsMode::None) {
        // Never clear text after all: a server without TLS ends the login before USER is sent.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        // Over TLS 1.3 libcurl's data connections do not resume the control connection's session,
        // and servers that insist on it (vsftpd, ProFTPD) refuse every other transfer; 1.2 keeps
        // the session, so it is asked for unless the server speaks nothing older than 1.3.
        curl_easy_setopt(h, CURLOPT_SSLVERSION,
                         onlyTls13 ? long(CURL_SSLVERSION_DEFAULT) : long(CURL_SSLVERSION_MAX_TLSv1_2));
        if (!caFile.isEmpty())
            curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
        if (!pin.isEmpty()) {
            // The user trusted this one key, whatever certificate carries it.
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, pin.constData());
            // A key refused after the handshake leaves its certificate for a person to check.
            curl_easy_setopt(h, CURLOPT_CERTINFO, 1L);
        }
    }
    if (quote)
        curl_easy_setopt(h, CURLOPT_QUOTE, quote.get());
    if (transfer.source) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &UploadSource::read);
        curl_easy_setopt(h, CURLOPT_READDATA, transfer.source);
        if (preQuote)
            curl_easy_setopt(h, CURLOPT_PREQUOTE, preQuote.get());
        if (postQuote)
            curl_easy_setopt(h, CURLOPT_POSTQUOTE, postQuote.get());
    } else if (transfer.listing) {
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CollectListing);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer.listing);
    } else {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }

    running = &control;
    sincePump.start();
    const CURLcode code = perform();
    running = nullptr;
    lastVerb = control.lastVerb();
    exchanges = control.exchanges();
    learnFeatures();
    if (entryPath.isEmpty()) {
        const char* entry = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry)
            entryPath = QString::fromUtf8(entry);
    }
    if (code == CURLE_OK) {
        connected = true;
        return {};
    }

    if (code == CURLE_SSL_CONNECT_ERROR && endpoint.tls != TlsMode::None && !onlyTls13 &&
        !control.pastLogin()) {
        onlyTls13 = true;
        return run(transfer);
    }

    // Data connections count as new ones for libcurl; what matters is the control connection, and a
    // new login on it aborts the transfer (below).
    lastReused = reusing;
    FtpResult result;
    result.error = ErrorFor(code);
    result.lastReply = shown(control.lastReply());
    result.step = control.pastLogin() ? transfer.step : FtpStep::Connect;
    // libcurl takes a 421 for a timeout; it is the server's word, often with its reason.
    if (result.lastReply.startsWith(QStringLiteral("421")))
        result.error = FtpError::Refused;
    if (code == CURLE_ABORTED_BY_CALLBACK && !cancelled && control.loggedInAgain()) {
        // Logged in anew, in the login folder: the caller tries once more on a connection of its own.
        result.error = FtpError::ConnectionAborted;
        lastReused = true;
    }
    if (transfer.source && transfer.source->failed())
        result = FtpFailure(FtpError::LocalReadFault, FtpStep::Put);
    if (result.error == FtpError::CertificateRefused || result.error == FtpError::TlsUnavailable)
        result.detail = shown(QString::fromUtf8(errorBuffer));
    if (result.error == FtpError::CertificateRefused) {
        result.certificate = CertificateOf(h);
        result.certificate.problem = ProblemOf(code, h);
    }
    result.serverKey = control.serverKey();
    // Lost after the server's go-ahead for the data (150), or never accepted in active mode.
    const bool awaitingData = !exchanges.isEmpty() && exchanges.last().code() / 100 == 1;
    if (transfer.source && control.pastLogin() &&
        (code == CURLE_FTP_ACCEPT_FAILED || code == CURLE_FTP_ACCEPT_TIMEOUT ||
         (awaitingData &&
          (result.error == FtpError::ConnectionAborted || result.error == FtpError::CannotConnect)))) {
        dataConnectionFailed = true;
        result.detail = DataConnectionText(endpoint.active);
    }
    // A store the server refused leaves the connection where it was; after anything else its
    // state is unknown.
    if (code == CURLE_UPLOAD_FAILED && lastVerb == "STOR" && controlSocket != CURL_SOCKET_BAD)
        connected = true;
    else
        dropConnection();
    return result;
}

// libcurl's own loop (curl_easy_perform) sleeps up to a second whenever a step is due but no
// socket is to be watched, as after a passive-mode reply in libcurl 7.88: one file in ten waited a
// second. This loop waits only for what libcurl names, and goes on at once otherwise.
CURLcode FtpConnection::State::perform()
{
    if (!multi) {
        multi.reset(curl_multi_init());
        // libcurl keeps no connection but the one whose folder is known here.
        if (multi)
            curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, 1L);
    }
    if (!multi || curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    int running = 0;
    CURLMcode status = curl_multi_perform(multi.get(), &running);
    while (status == CURLM_OK && running > 0) {
        long dueMs = -1;
        fd_set readable;
        fd_set writable;
        fd_set failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int highestSocket = -1;
        if (curl_multi_timeout(multi.get(), &dueMs) != CURLM_OK ||
            curl_multi_fdset(multi.get(), &readable, &writable, &failed, &highestSocket) != CURLM_OK)
            break;
        // No socket to watch: only a short pause, so that a state that does not move cannot spin.
        const long longestMs = highestSocket < 0 ? 1L : 1000L;
        const long waitMs = dueMs < 0 ? longestMs : std::min(dueMs, longestMs);
        status = curl_multi_poll(multi.get(), nullptr, 0, int(waitMs), nullptr);
        if (status == CURLM_OK)
            status = curl_multi_perform(multi.get(), &running);
    }
    CURLcode code = status == CURLM_OK ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
            code = message->data.result;
    // Asked while the handle is still in the multi handle: afterwards libcurl no longer knows.
    if (curl_easy_getinfo(easy.get(), CURLINFO_ACTIVESOCKET, &controlSocket) != CURLE_OK)
        controlSocket = CURL_SOCKET_BAD;
    curl_multi_remove_handle(multi.get(), easy.get());
    return code;
}

// Changes to target, entered telling whether the server let it: a refused change leaves the
// connection where it was and costs nothing more.
FtpResult FtpConnection::State::changeTo(const QString& target, bool& entered)
{
    entered = true;
    if (connected && !stillOpen())
        dropConnection();
    std::optional<QStringList> commands = route(target);
    if (!commands) {
        dropConnection(); // the login folder is unknown: start over there
        commands = route(target);
    }
    if (commands->isEmpty())
        return {};
    const QString change = commands->takeLast();
    const bool viaLoginFolder = !commands->isEmpty();
    FtpResult result = run(Transfer(FtpStep::Folder, *commands << Lenient(change)));
    if (!result)
        return result;
    entered = accepted(change);
    if (entered) {
        folder = target;
        visited.insert(target);
    } else if (viaLoginFolder) {
        folder = QString();
    }
    return result;
}

// A folder that is not there holds no file either: a deletion there is done. The walk stops in the
// folder above the level it cannot enter, and a level listed there (one that may not be entered)
// is a refusal.
std::optional<FtpResult> FtpConnection::State::enterForDeletion(const QString& target)
{
    const FtpResult entered = enterFolder(target, false, {});
    if (entered)
        return std::nullopt;
    if (connected && !unentered.isEmpty() && !listed(unentered))
        return GoneAlready();
    return entered;
}

FtpResult FtpConnection::State::enterFolder(const QString& target, bool makeFolders,
                                            const QString& configured)
{
    unentered.clear();
    bool entered = false;
    const FtpResult result = changeTo(target, entered);
    if (!result || entered)
        return result;
    return walkTo(target, makeFolders, configured);
}

bool FtpConnection::State::wasIn(const QString& configured) const
{
    const QString below = configured.endsWith(QLatin1Char('/')) ? configured : configured + QLatin1Char('/');
    return std::any_of(visited.cbegin(), visited.cend(),
                       [&](const QString& seen) { return seen == configured || seen.startsWith(below); });
}

// Goes down to target one folder at a time from the root or the login folder, to name the first
// one missing in the error, or to make it (after removing a file of its name) when wanted.
FtpResult FtpConnection::State::walkTo(const QString& target, bool makeFolders, const QString& configured)
{
    const FtpResult refused = refusal(FtpStep::Folder);
    const QStringList levels = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (levels.isEmpty())
        return refused;
    const bool absolute = !IsBelow(target);
    QStringList start; // the way to the top of the chain
    if (absolute)
        start << QStringLiteral("CWD /");
    else if (folder != QString() && !entryPath.isEmpty())
        start << QStringLiteral("CWD ") + entryPath;
    else if (folder != QString())
        dropConnection(); // a new connection starts at the top
    const QList<QStringList> making{
        {}, {QStringLiteral("MKD ")}, {QStringLiteral("DELE "), QStringLiteral("MKD ")}};
    QString top = configured;
    while (top.size() > 1 && top.endsWith(QLatin1Char('/')))
        top.chop(1);
    const bool configuredSeen = wasIn(top);
    QString reached = absolute ? QStringLiteral("/") : QString();
    for (const QString& level : levels) {
        reached +=
            (reached.isEmpty() || reached.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
            level;
        const bool upToConfigured = top == reached || top.startsWith(reached + QLatin1Char('/'));
        const bool makes = makeFolders && (!upToConfigured || configuredSeen);
        const QString enter = QStringLiteral("CWD ") + level;
        bool entered = false;
        for (const QStringList& way : making.mid(0, makes ? making.size() : 1)) {
            Transfer step = here(FtpStep::Folder, start);
            step.placed = start.isEmpty() && step.placed;
            for (const QString& verb : way)
                step.quote << Lenient(verb + level);
            step.quote << Lenient(enter);
            if (FtpResult result = run(step); !result)
                return result;
            if (!start.isEmpty())
                folder = absolute ? QStringLiteral("/") : QString();
            start.clear();
            entered = accepted(enter);
            if (entered)
                break;
        }
        if (!entered) {
            unentered = level;
            FtpResult missing = refusal(FtpStep::Folder);
            missing.detail = (makes ? QStringLiteral("Der Ordner „%1“ fehlt auf dem Server und konnte nicht "
                                                     "angelegt werden.")
                                    : QStringLiteral("Der Ordner „%1“ fehlt auf dem Server oder kann nicht "
                                                     "geöffnet werden."))
                                 .arg(reached);
            return missing;
        }
        folder = reached;
    }
    folder = target;
    visited.insert(target);
    return {};
}

// One store under target, and the stored size checked where the server can tell it.
FtpResult FtpConnection::State::store(const FtpUpload& request, const QString& target)
{
    UploadSource source(request.localPath, !request.binary);
    if (FtpResult opened = source.open(); !opened)
        return opened;
    Transfer store = here(FtpStep::Put);
    store.name = target;
    store.source = &source;
    // libcurl's own ASCII mode turns every LF into CR LF, so a CR LF file would arrive with CR CR LF.
    // The transfer stays binary for libcurl; our TYPE goes right before the STOR and the reader
    // does the line ends.
    const bool typeChange = request.binary == asciiType;
    if (typeChange)
        store.preQuote << (request.binary ? QStringLiteral("TYPE I") : QStringLiteral("TYPE A"));
    const QString size = QStringLiteral("SIZE ") + target;
    const bool checked = offersSize.value_or(false);
    if (checked) {
        // SIZE counts bytes, and some servers answer it in binary mode only.
        if (!request.binary)
            store.postQuote << QStringLiteral("TYPE I");
        store.postQuote << Lenient(size);
    }
    const FtpResult result = run(store);
    if (typeChange && connected)
        asciiType = !request.binary;
    if (!result || !checked)
        return result;
    asciiType = false;
    const Exchange answer = answerTo(size);
    bool number = false;
    const qint64 stored =
        answer.code() == 213 ? answer.reply.first().mid(4).trimmed().toLongLong(&number) : 0;
    // A server that cannot tell is taken at its word.
    if (!number || source.isWhole(stored))
        return result;
    FtpResult incomplete = FtpFailure(FtpError::StoredIncomplete, FtpStep::Put);
    incomplete.detail =
        QStringLiteral("Auf dem Server liegen %1 von %2 gesendeten Bytes.").arg(stored).arg(source.sent());
    return incomplete;
}

// A store the server refused keeps its connection. The folder may have gone away under it, or,
// stored under its own name, an empty folder of that name may stand in the way: either is put
// right and the file stored once more.
FtpResult FtpConnection::State::storeSettlingRefusal(const FtpUpload& request, const QString& target)
{
    const FtpResult result = store(request, target);
    if (result || !connected)
        return result;
    folder.reset(); // looked at afresh
    bool entered = false;
    if (FtpResult changed = changeTo(request.remoteFolder, entered); !changed)
        return changed;
    if (!entered) {
        if (FtpResult made = walkTo(request.remoteFolder, request.createFolders, request.configuredFolder);
            !made)
            return made;
    } else if (target != request.remoteName || !done(FtpStep::Put, QStringLiteral("RMD ") + target)) {
        return result;
    }
    return store(request, target);
}

Renamed FtpConnection::State::renameInto(const QString& temporary, const QString& name)
{
    const QString from = QStringLiteral("RNFR ") + temporary;
    const QString to = QStringLiteral("RNTO ") + name;
    const QString deletion = QStringLiteral("DELE ") + name;
    const QStringList rename{Lenient(from), Lenient(to)};
    Renamed renamed;
    renamed.result = run(
        here(FtpStep::Put, (deleteBeforeRename ? QStringList{Lenient(deletion)} : QStringList()) + rename));
    renamed.targetGone = deleteBeforeRename && accepted(deletion);
    if (!renamed.result || accepted(to))
        return renamed;
    if (!accepted(from)) {
        renamed.renamesNothing = true;
        return renamed;
    }
    renamed.result = refusal(FtpStep::Put);
    // Refused over what is there: a file (some servers never rename over one) or an empty folder.
    const bool deleted = done(FtpStep::Put, deletion);
    if (!deleted && !done(FtpStep::Put, QStringLiteral("RMD ") + name))
        return renamed;
    renamed.targetGone = renamed.targetGone || deleted;
    renamed.result = run(here(FtpStep::Put, rename));
    if (renamed.result && !accepted(to))
        renamed.result = refusal(FtpStep::Put);
    else if (renamed.result && deleted)
        deleteBeforeRename = true; // from now on
    return renamed;
}

FtpResult FtpConnection::State::runWithOneReconnect(const std::function<FtpResult()>& attempt)
{
    if (cancelled)
        return FtpFailure(FtpError::Cancelled, FtpStep::Open);
    if (unreachable)
        return *unreachable;
    lastReused = false;
    dataConnectionFailed = false;
    FtpResult result = attempt();
    // A server that closed the idle connection (its timeout, "421") is asked once more, afresh.
    // A timeout is not: one file waits at most the stall time without progress, in all.
    const bool dropped = (result.error == FtpError::ConnectionAborted && !dataConnectionFailed) ||
                         result.lastReply.startsWith(QStringLiteral("421"));
    if (!result && lastReused && dropped && !cancelled)
        result = attempt();
    if (result.error == FtpError::CertificateRefused && result.serverKey.isEmpty())
        result = probeServerKey(result);
    if (result.serverUnreachable())
        unreachable = result;
    return result;
}
// Connects once more without trusting anything, only to learn the key the server shows; the
// probe pin fails the handshake, so no user name or password is sent.
FtpResult FtpConnection::State::probeServerKey(FtpResult refused)
{
    const FtpEndpoint trusted = endpoint;
    endpoint.pinnedKey = QString::fromLatin1(probePin);
    const FtpResult probe = run(Transfer(FtpStep::Connect));
    endpoint = trusted;
    dropConnection();
    refused.serverKey = probe.serverKey;
    // The certificate as the probe's finished handshake saw it; why it was refused, the first try
    // tells (the probe loads no authorities and checks no name).
    const CertificateProblem problem = refused.certificate.problem;
    refused.certificate = probe.certificate;
    refused.certificate.problem = problem;
    if (!refused.serverKey.isEmpty())
        refused.detail += QStringLiteral("\r\nSHA-256 des Serverschlüssels: ") + refused.serverKey;
    return refused;
}

void FtpConnection::State::removeQuietly(const QString& remoteFolder, const QString& name)
{
    // After a cancel the connection is gone; a short new one removes the file all the same.
    if (connected && !stillOpen())
        dropConnection();
    const std::optional<QStringList> commands = route(remoteFolder);
    if (!commands)
        return;
    inCleanup = true;
    Transfer removal =
        here(FtpStep::Delete, *commands + QStringList{Lenient(QStringLiteral("DELE ") + name)});
    removal.placed = removal.placed && commands->isEmpty();
    removal.cleanup = true;
    if (run(removal))
        folder = remoteFolder;
    inCleanup = false;
}

// Whether the folder the connection is in lists name.
bool FtpConnection::State::listed(const QString& name)
{
    QByteArray listing;
    Transfer listFolder = here(FtpStep::Delete);
    listFolder.listing = &listing;
    if (!run(listFolder))
        return true; // unknown counts as there: the refusal stands
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString entry = QString::fromUtf8(line);
        if (entry == name || entry.endsWith(QLatin1Char('/') + name))
            return true;
    }
    return false;
}

FtpConnection::FtpConnection() : m_state(std::make_unique<State>()) {}

FtpConnection::~FtpConnection() = default;

void FtpConnection::setEndpoint(const FtpEndpoint& endpoint)
{
    if (m_state->endpoint == endpoint)
        return;
    close();
    m_state->forgetServer();
    m_state->endpoint = endpoint;
}

void FtpConnection::setEventPump(std::function<void()> pump)
{
    m_state->pump = std::move(pump);
}

FtpResult FtpConnection::logIn()
{
    State& s = *m_state;
    if (const std::optional<FtpResult> unsafe =
            UnsafeInput(s.endpoint, QString(), QStringLiteral("-"), FtpStep::Connect))
        return *unsafe;
    return s.runWithOneReconnect([&] { return s.run(Transfer(FtpStep::Connect)); });
}

FtpResult FtpConnection::upload(const FtpUpload& request)
{
    State& s = *m_state;
    if (const std::optional<FtpResult> unsafe =
            UnsafeInput(s.endpoint, request.remoteFolder, request.remoteName, FtpStep::Put))
        return *unsafe;

    return s.runWithOneReconnect([&]() -> FtpResult {
        // Opened before the server is asked anything, so an unreadable file never leaves an
        // empty file there.
        if (FtpResult opened = UploadSource(request.localPath, !request.binary).open(); !opened)
            return opened;
        if (FtpResult entered =
                s.enterFolder(request.remoteFolder, request.createFolders, request.configuredFolder);
            !entered)
            return entered;
        // Nothing asked yet on this connection: what the server offers comes with the login.
        if (FtpResult asked = s.offersSize ? FtpResult() : s.run(s.here(FtpStep::Connect)); !asked)
            return asked;

        const bool direct = !request.viaTemporaryName || s.renameRefused;
        const QString target = direct ? request.remoteName : temporaryName(request.remoteName);
        const FtpResult stored = s.storeSettlingRefusal(request, target);
        if (direct)
            return stored;
        if (!stored) {
            s.removeQuietly(request.remoteFolder, target);
            return stored;
        }
        const Renamed renamed = s.renameInto(target, request.remoteName);
        if (renamed.renamesNothing) {
            s.renameRefused = true;
            FtpResult whole = s.storeSettlingRefusal(request, request.remoteName);
            // Failed after the old copy was deleted, the temporary file is the only complete copy.
            if (whole || !renamed.targetGone)
                s.removeQuietly(request.remoteFolder, target);
            if (whole)
                whole.note =
                    QStringLiteral("Der Server lässt keine Dateien umbenennen; sie werden daher direkt "
                                   "unter ihrem Namen gespeichert. Hinweis: Für diesen Server „Sicher "
                                   "hochladen“ ausschalten.");
            return whole;
        }
        // Failed while renaming, after the target was deleted: the temporary file is the only
        // complete copy left, and it stays for the next try.
        if (!renamed.result && !renamed.targetGone)
            s.removeQuietly(request.remoteFolder, target);
        return renamed.result;
    });
}

FtpResult FtpConnection::remove(const FtpDeletion& request)
{
    State& s = *m_state;
    if (const std::optional<FtpResult> unsafe =
            UnsafeInput(s.endpoint, request.remoteFolder, request.remoteName, FtpStep::Delete))
        return *unsafe;

    return s.runWithOneReconnect([&]() -> FtpResult {
        if (std::optional<FtpResult> outcome = s.enterForDeletion(request.remoteFolder))
            return *outcome;
        const QString deletion = QStringLiteral("DELE ") + request.remoteName;
        const FtpResult result = s.run(s.here(FtpStep::Delete, {Lenient(deletion)}));
        if (!result || s.accepted(deletion))
            return result;
        const FtpResult refused = s.refusal(FtpStep::Delete);
        if (!refused.lastReply.startsWith(QStringLiteral("550")))
            return refused;
        // Gone already is what a deletion wants. The folder may have gone from under the
        // connection, so it is entered afresh; then its listing tells gone from refused.
        s.folder.reset();
        if (std::optional<FtpResult> outcome = s.enterForDeletion(request.remoteFolder))
            return *outcome;
        return s.listed(request.remoteName) ? refused : GoneAlready();
    });
}

void FtpConnection::cancel()
{
    m_state->cancelled = true;
}

void FtpConnection::close()
{
    State& s = *m_state;
    s.dropConnection();
    s.entryPath.clear();
    s.onlyTls13 = false;
    s.cancelled = false;
    s.unreachable.reset();
}

QString FtpConnection::temporaryName(const QString& remoteName)
{
    return remoteName + temporarySuffix;
}

bool FtpConnection::isSendable(QStringView text)
{
    // libcurl refuses every control character in a URL path, so a name carries none.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

bool FtpConnection::isTemporaryName(const QString& name)
{
    // Also the names of earlier versions, which began with a dot.
    return name.endsWith(temporarySuffix) && name.size() > temporarySuffix.size();
}

} // namespace ladewart
