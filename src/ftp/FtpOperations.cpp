#include "ftp/FtpOperations.h"

#include "ftp/CrLfEncoder.h"
#include "util/TextHelpers.h"

#include <curl/curl.h>

#include <QFile>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace ladewart {

namespace {

// The numbers users know from the Windows internet library, plus system numbers for the local side.
enum ErrorNumber : int
{
    FileNotFound = 2,
    AccessDenied = 5,
    ReadFault = 30,
    InvalidParameter = 87,
    InternetTimeout = 12002,
    ExtendedError = 12003, // the server refused; its last reply follows the message
    InternalError = 12004,
    InvalidUrl = 12005,
    NameNotResolved = 12007,
    CannotConnect = 12029,
    ConnectionAborted = 12030,
};

const QString stepOpen = QStringLiteral("InternetOpen");
const QString stepConnect = QStringLiteral("InternetConnect");
const QString stepFolder = QStringLiteral("FtpSetCurrentDirectory");
const QString stepPut = QStringLiteral("FtpPutFile");
const QString stepDelete = QStringLiteral("FtpDeleteFile");

constexpr int defaultTimeoutSeconds = 60;
constexpr int defaultFtpPort = 21;

// The one place where a libcurl result becomes one of our error numbers.
int ErrorNumberFor(CURLcode code)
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
        return ExtendedError;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return InternetTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
        return CannotConnect;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ConnectionAborted;
    case CURLE_URL_MALFORMAT:
        return InvalidUrl;
    default:
        return InternalError;
    }
}

QString MessageFor(int number)
{
    switch (number) {
    case FileNotFound:
        return QStringLiteral("Die lokale Datei wurde nicht gefunden.");
    case AccessDenied:
        return QStringLiteral("Auf die lokale Datei kann nicht zugegriffen werden.");
    case ReadFault:
        return QStringLiteral("Die lokale Datei konnte nicht vollständig gelesen werden.");
    case InvalidParameter:
        return QStringLiteral("Ungültige Angabe: Der Name ist leer oder enthält ein Steuerzeichen "
                              "(z. B. Zeilenumbruch oder NUL).");
    case InternetTimeout:
        return QStringLiteral("Zeitüberschreitung: Der Server hat nicht rechtzeitig geantwortet.");
    case ExtendedError:
        return QStringLiteral("Der Server hat die Anforderung abgelehnt.");
    case InternalError:
        return QStringLiteral("Interner Fehler der FTP-Verbindung.");
    case InvalidUrl:
        return QStringLiteral("Die Serverangabe ist ungültig.");
    case NameNotResolved:
        return QStringLiteral("Der Servername konnte nicht aufgelöst werden.");
    case CannotConnect:
        return QStringLiteral("Es konnte keine Verbindung zum Server hergestellt werden.");
    case ConnectionAborted:
        return QStringLiteral("Die Verbindung zum Server wurde abgebrochen.");
    default:
        return {};
    }
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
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

// libcurl refuses every control character in a URL path, so a name carries none.
bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

// "host", "host:port", "[v6]:port", "[v6]" or a bare v6 literal, as the authority of an ftp URL.
std::optional<QByteArray> UrlAuthority(const QString& server)
{
    QString host = server;
    QString port = QString::number(defaultFtpPort);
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

// Watches the control connection: which step the last command belongs to, and the server's last reply.
class ControlLog
{
public:
    enum class Step
    {
        Connect,
        Folder,
        Final
    };

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* log = static_cast<ControlLog*>(self);
        if (type == CURLINFO_HEADER_OUT)
            log->take(log->m_outPending, data, size, &ControlLog::commandSent);
        else if (type == CURLINFO_HEADER_IN)
            log->take(log->m_inPending, data, size, &ControlLog::replyLine);
        return 0;
    }

    Step step() const { return m_step; }

    QString lastReply() const { return QString::fromUtf8(m_reply.join("\r\n")); }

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

    static bool StartsWithCode(const QByteArray& line)
    {
        return line.size() >= 3 &&
               std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    }

    void commandSent(const QByteArray& line)
    {
        // Before the server's greeting only a proxy hears us (the tunnel request): still connecting.
        if (!m_greeted)
            return;
        static const QList<QByteArray> loginVerbs{"USER", "PASS", "ACCT", "PWD",  "AUTH",
                                                  "PBSZ", "PROT", "SYST", "FEAT", "OPTS"};
        const QByteArray verb = line.left(line.indexOf(' ')).toUpper();
        if (verb == "CWD")
            m_step = Step::Folder;
        else if (!loginVerbs.contains(verb))
            m_step = Step::Final;
    }

    // A reply ends with a line of its three-digit code followed by a blank (or nothing).
    void replyLine(const QByteArray& line)
    {
        // A proxy's answer to the tunnel request is no reply of the FTP server.
        if (!m_greeted && !StartsWithCode(line))
            return;
        m_greeted = true;
        if (m_replyDone) {
            m_reply.clear();
            m_replyDone = false;
        }
        m_reply.append(line);
        const QByteArray code = m_reply.first().left(3);
        if (StartsWithCode(code) && line.startsWith(code) && (line.size() == 3 || line.at(3) == ' ')) {
            m_replyDone = true;
            if (m_step == Step::Folder && code.startsWith('2'))
                m_step = Step::Final;
        }
    }

    QByteArray m_outPending;
    QByteArray m_inPending;
    Step m_step = Step::Connect;
    QList<QByteArray> m_reply;
    bool m_replyDone = true;
    bool m_greeted = false;
};

// The local file as libcurl reads it: as it is, or with line ends made CR LF for ASCII mode.
class UploadSource
{
public:
    UploadSource(const QString& path, bool text) : m_file(path), m_text(text) {}

    // 0 when the file is open, else the error number.
    int open()
    {
        if (m_file.open(QIODevice::ReadOnly))
            return 0;
        return m_file.exists() ? AccessDenied : FileNotFound;
    }

    bool text() const { return m_text; }
    bool failed() const { return m_failed; }

    static size_t read(char* buffer, size_t size, size_t count, void* self)
    {
        return static_cast<UploadSource*>(self)->fill(buffer, qsizetype(size * count));
    }

private:
    size_t fill(char* buffer, qsizetype room)
    {
        if (!m_text)
            return deliver(m_file.read(buffer, room));
        if (m_encodedAt == m_encoded.size()) {
            QByteArray raw(qMin<qsizetype>(room, 64 * 1024), Qt::Uninitialized);
            const qint64 got = m_file.read(raw.data(), raw.size());
            if (got < 0)
                return deliver(got);
            m_encoded.resize(2 * got);
            m_encoded.resize(m_encoder.encode(raw.constData(), got, m_encoded.data()));
            m_encodedAt = 0;
        }
        const qsizetype n = qMin(room, m_encoded.size() - m_encodedAt);
        std::copy_n(m_encoded.constData() + m_encodedAt, n, buffer);
        m_encodedAt += n;
        return size_t(n);
    }

    size_t deliver(qint64 got)
    {
        if (got >= 0)
            return size_t(got);
        m_failed = true;
        return CURL_READFUNC_ABORT;
    }

    QFile m_file;
    bool m_text;
    bool m_failed = false;
    CrLfEncoder m_encoder;
    QByteArray m_encoded;
    qsizetype m_encodedAt = 0;
};

struct Request
{
    QString server;
    QString user;
    QString password;
    bool active;
    QString remoteFolder;
    QString remoteName;
    FtpTimeouts timeouts;
    QString finalStep;              // stepPut or stepDelete
    UploadSource* source = nullptr; // null for a delete
};

int Fail(QString& outText, int number, const QString& operation, const QString& lastResponse = {})
{
    outText = WinInetErrorText(number, operation, lastResponse);
    return -1;
}

long Seconds(int value)
{
    return value > 0 ? value : defaultTimeoutSeconds;
}

bool AddCommand(CommandList& list, const QString& command)
{
    curl_slist* grown = curl_slist_append(list.get(), command.toUtf8().constData());
    if (!grown)
        return false;
    list.release(); // the same list, now one longer
    list.reset(grown);
    return true;
}

// One session: connect and log in, change folder when one is given, store or delete, close.
int RunSession(const Request& request, QString& outText)
{
    if (!GlobalInit())
        return Fail(outText, InternalError, stepOpen);

    const std::optional<QByteArray> authority = UrlAuthority(request.server);
    if (!authority)
        return Fail(outText, InvalidUrl, stepConnect);
    if (HasLineBreakOrNul(request.user) || HasLineBreakOrNul(request.password))
        return Fail(outText, InvalidParameter, stepConnect);
    if (HasControlCharacter(request.remoteFolder))
        return Fail(outText, InvalidParameter, stepFolder);
    if (request.remoteName.isEmpty() || HasControlCharacter(request.remoteName))
        return Fail(outText, InvalidParameter, request.finalStep);
    // Opened before the session, so an unreadable file never leaves an empty file on the server.
    if (request.source) {
        if (const int error = request.source->open())
            return Fail(outText, error, stepPut);
    }

    // The path of the URL is only the name: we send the folder change ourselves, so an absolute
    // folder stays absolute and a failure shows which step it was.
    CommandList commands;
    bool listed =
        request.remoteFolder.isEmpty() || AddCommand(commands, QStringLiteral("CWD ") + request.remoteFolder);
    QByteArray url = "ftp://" + *authority + '/';
    if (request.source)
        url += QUrl::toPercentEncoding(request.remoteName);
    else
        listed = listed && AddCommand(commands, QStringLiteral("DELE ") + request.remoteName);
    // libcurl's own ASCII mode turns every LF into CR LF, so a CR LF file would arrive with CR CR LF.
    // The transfer itself stays binary for libcurl; TYPE A goes right before the STOR and the
    // reader does the line ends.
    CommandList asciiType;
    if (request.source && request.source->text())
        listed = listed && AddCommand(asciiType, QStringLiteral("TYPE A"));
    if (!listed)
        return Fail(outText, InternalError, stepOpen);

    ControlLog control;
    // Declared after everything it points to, so it is cleaned up (and says QUIT) first.
    const EasyHandle easy(curl_easy_init());
    if (!easy)
        return Fail(outText, InternalError, stepOpen);
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A proxy from the environment is used. Through an HTTP proxy only a tunnel keeps this an FTP
    // session; a plain proxied request would drop the folder change and upload elsewhere.
    curl_easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (!request.user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, request.user.toUtf8().constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.toUtf8().constData());
    }
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(h, CURLOPT_QUOTE, commands.get());
    curl_easy_setopt(h, CURLOPT_FTPPORT, request.active ? "-" : nullptr);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, Seconds(request.timeouts.connectSeconds));
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, 1000L * Seconds(request.timeouts.connectSeconds));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, Seconds(request.timeouts.stallSeconds));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, Seconds(request.timeouts.stallSeconds));
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &ControlLog::debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &control);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L); // the debug function only runs in verbose mode
    if (request.source) {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_PREQUOTE, asciiType.get());
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &UploadSource::read);
        curl_easy_setopt(h, CURLOPT_READDATA, request.source);
    } else {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK) {
        outText = QStringLiteral("OK");
        return 0;
    }
    if (request.source && request.source->failed())
        return Fail(outText, ReadFault, stepPut);
    const QString step = control.step() == ControlLog::Step::Connect  ? stepConnect
                         : control.step() == ControlLog::Step::Folder ? stepFolder
                                                                      : request.finalStep;
    return Fail(outText, ErrorNumberFor(code), step, control.lastReply());
}

} // namespace

int ZQFTPSingleFileUpload(const QString& server, const QString& user, const QString& password, bool active,
                          bool binary, const QString& localPath, const QString& remoteFolder,
                          const QString& remoteName, QString& outText, const FtpTimeouts& timeouts)
{
    UploadSource source(localPath, !binary);
    return RunSession({server, user, password, active, remoteFolder, remoteName, timeouts, stepPut, &source},
                      outText);
}

int ZQFTPSingleFileDelete(const QString& server, const QString& user, const QString& password, bool active,
                          const QString& remoteFolder, const QString& remoteName, QString& outText,
                          const FtpTimeouts& timeouts)
{
    return RunSession(
        {server, user, password, active, remoteFolder, remoteName, timeouts, stepDelete, nullptr}, outText);
}

QString WinInetErrorText(int errorNumber, const QString& operation, const QString& lastResponse)
{
    QString text = operation + QStringLiteral(" error code: ") + QString::number(errorNumber) +
                   QStringLiteral(" Message: ") + CutAtNul(MessageFor(errorNumber));
    if (errorNumber == ExtendedError)
        text += QStringLiteral("\r\n") + CutAtNul(lastResponse);
    return text;
}

} // namespace ladewart
