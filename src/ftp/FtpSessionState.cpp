#include "ftp/FtpSessionState.h"

#include "ftp/CurlCertificate.h"
#include "ftp/CurlErrors.h"
#include "ftp/FtpUrl.h"
#include "ftp/TransferLoop.h"
#include "ftp/UploadSource.h"

#include <poll.h>

#include <algorithm>

namespace ladewart {

namespace {

constexpr int defaultTimeoutSeconds = 60;
constexpr qint64 pumpIntervalMs = 200;
// Removing a temporary file after a cancel must not hold up the end of the program.
constexpr long cleanupMilliseconds = 1500;
// A pin no key has: connecting with it makes libcurl name the key the server really shows.
const char* const probePin = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

size_t CollectListing(char* data, size_t size, size_t count, void* listing)
{
    static_cast<QByteArray*>(listing)->append(data, qsizetype(size) * qsizetype(count));
    return size * count;
}

long Seconds(int value)
{
    return value > 0 ? value : defaultTimeoutSeconds;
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

} // namespace

QString Lenient(const QString& command)
{
    return QStringLiteral("*") + command;
}

TransportResult GoneAlready()
{
    TransportResult gone;
    gone.note = QStringLiteral("Die Datei war auf dem Server nicht mehr vorhanden.");
    return gone;
}

bool FtpSessionState::stillOpen() const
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

void FtpSessionState::dropConnection()
{
    // The multi handle's cleanup says QUIT on a connection still open.
    easy.reset();
    multi.reset();
    controlSocket = CURL_SOCKET_BAD;
    connected = false;
    asciiType = false;
    folder = QString(); // a new connection starts in the login folder
}

void FtpSessionState::forgetServer()
{
    offersSize.reset();
    deleteBeforeRename = false;
    renameRefused = false;
    visited.clear();
}

std::optional<QStringList> FtpSessionState::route(const QString& target) const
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

Transfer FtpSessionState::here(TransportStep step, QStringList commands) const
{
    Transfer transfer(step, std::move(commands));
    transfer.placed = folder != QString();
    return transfer;
}

Exchange FtpSessionState::answerTo(const QString& command) const
{
    const QByteArray sent = command.toUtf8();
    const auto found = std::find_if(exchanges.rbegin(), exchanges.rend(),
                                    [&](const Exchange& exchange) { return exchange.command == sent; });
    return found == exchanges.rend() ? Exchange() : *found;
}

bool FtpSessionState::accepted(const QString& command) const
{
    return answerTo(command).accepted();
}

QString FtpSessionState::shown(QString reply) const
{
    if (!endpoint.password.isEmpty())
        reply.replace(endpoint.password, QStringLiteral("***"));
    return reply;
}

TransportResult FtpSessionState::refusal(TransportStep step) const
{
    const QList<QByteArray> reply = exchanges.isEmpty() ? QList<QByteArray>() : exchanges.last().reply;
    return transportFailure(TransportError::Refused, step, shown(QString::fromUtf8(reply.join("\r\n"))));
}

void FtpSessionState::learnFeatures()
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

bool FtpSessionState::done(TransportStep step, const QString& command)
{
    return run(here(step, {Lenient(command)})) && accepted(command);
}

int FtpSessionState::progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* state = static_cast<FtpSessionState*>(self);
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

TransportResult FtpSessionState::run(const Transfer& transfer)
{
    if (!GlobalInit())
        return transportFailure(TransportError::Internal, TransportStep::Open);
    // The path of the URL is only the name: we change folders ourselves, so an absolute folder
    // stays absolute and a failure shows which step it was.
    const std::optional<QByteArray> url = TransferUrl(endpoint, transfer.name);
    if (!url)
        return transportFailure(TransportError::InvalidServer, TransportStep::Connect);

    const bool reusing = stillOpen();
    if (connected && !reusing) {
        dropConnection();
        if (transfer.placed) {
            // Lost since the folder was entered: the caller starts over on a connection of its own.
            lastReused = true;
            return transportFailure(TransportError::ConnectionAborted, transfer.step);
        }
    }
    if (!easy)
        easy.reset(curl_easy_init());
    if (!easy)
        return transportFailure(TransportError::Internal, TransportStep::Open);
    QStringList commands = transfer.quote;
    // A new connection asks what the server offers until it is known.
    if (!reusing && !offersSize)
        commands.prepend(Lenient(QStringLiteral("FEAT")));
    const CommandList quote = Commands(commands);
    const CommandList preQuote = Commands(transfer.preQuote);
    const CommandList postQuote = Commands(transfer.postQuote);
    if ((!commands.isEmpty() && !quote) || (!transfer.preQuote.isEmpty() && !preQuote) ||
        (!transfer.postQuote.isEmpty() && !postQuote))
        return transportFailure(TransportError::Internal, TransportStep::Open);

    CURL* h = easy.get();
    // A reset keeps the connection and TLS session caches: only the options start afresh.
    curl_easy_reset(h);
    ControlLog control(reusing);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url->constData());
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
    const RemoteTimeouts& timeouts = endpoint.timeouts;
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
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &FtpSessionState::progress);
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
    const CURLcode code = RunTransferLoop(multi, easy.get(), controlSocket);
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
    TransportResult result;
    result.error = ErrorFor(code);
    result.lastReply = shown(control.lastReply());
    result.step = control.pastLogin() ? transfer.step : TransportStep::Connect;
    // libcurl takes a 421 for a timeout; it is the server's word, often with its reason.
    if (result.lastReply.startsWith(QStringLiteral("421")))
        result.error = TransportError::Refused;
    if (code == CURLE_ABORTED_BY_CALLBACK && !cancelled && control.loggedInAgain()) {
        // Logged in anew, in the login folder: the caller tries once more on a connection of its own.
        result.error = TransportError::ConnectionAborted;
        lastReused = true;
    }
    if (transfer.source && transfer.source->failed())
        result = transportFailure(TransportError::LocalReadFault, TransportStep::Put);
    if (result.error == TransportError::CertificateRefused || result.error == TransportError::TlsUnavailable)
        result.detail = shown(QString::fromUtf8(errorBuffer));
    if (result.error == TransportError::CertificateRefused) {
        result.certificate = CertificateOf(h);
        result.certificate.problem = ProblemOf(code, h);
    }
    result.serverKey = control.serverKey();
    // Lost after the server's go-ahead for the data (150), or never accepted in active mode.
    const bool awaitingData = !exchanges.isEmpty() && exchanges.last().code() / 100 == 1;
    if (transfer.source && control.pastLogin() &&
        (code == CURLE_FTP_ACCEPT_FAILED || code == CURLE_FTP_ACCEPT_TIMEOUT ||
         (awaitingData && (result.error == TransportError::ConnectionAborted ||
                           result.error == TransportError::CannotConnect)))) {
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

// Changes to target, entered telling whether the server let it: a refused change leaves the
// connection where it was and costs nothing more.
TransportResult FtpSessionState::changeTo(const QString& target, bool& entered)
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
    TransportResult result = run(Transfer(TransportStep::Folder, *commands << Lenient(change)));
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
std::optional<TransportResult> FtpSessionState::enterForDeletion(const QString& target)
{
    const TransportResult entered = enterFolder(target, false, {});
    if (entered)
        return std::nullopt;
    if (connected && !unentered.isEmpty() && !listed(unentered))
        return GoneAlready();
    return entered;
}

TransportResult FtpSessionState::enterFolder(const QString& target, bool makeFolders,
                                             const QString& configured)
{
    unentered.clear();
    bool entered = false;
    const TransportResult result = changeTo(target, entered);
    if (!result || entered)
        return result;
    return walkTo(target, makeFolders, configured);
}

bool FtpSessionState::wasIn(const QString& configured) const
{
    const QString below = configured.endsWith(QLatin1Char('/')) ? configured : configured + QLatin1Char('/');
    return std::any_of(visited.cbegin(), visited.cend(),
                       [&](const QString& seen) { return seen == configured || seen.startsWith(below); });
}

// Goes down to target one folder at a time from the root or the login folder, to name the first
// one missing in the error, or to make it (after removing a file of its name) when wanted.
TransportResult FtpSessionState::walkTo(const QString& target, bool makeFolders, const QString& configured)
{
    const TransportResult refused = refusal(TransportStep::Folder);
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
            Transfer step = here(TransportStep::Folder, start);
            step.placed = start.isEmpty() && step.placed;
            for (const QString& verb : way)
                step.quote << Lenient(verb + level);
            step.quote << Lenient(enter);
            if (TransportResult result = run(step); !result)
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
            TransportResult missing = refusal(TransportStep::Folder);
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

TransportResult FtpSessionState::runWithOneReconnect(const std::function<TransportResult()>& attempt)
{
    if (cancelled)
        return transportFailure(TransportError::Cancelled, TransportStep::Open);
    if (unreachable)
        return *unreachable;
    lastReused = false;
    dataConnectionFailed = false;
    TransportResult result = attempt();
    // A server that closed the idle connection (its timeout, "421") is asked once more, afresh.
    // A timeout is not: one file waits at most the stall time without progress, in all.
    const bool dropped = (result.retriedOnNewConnection() && !dataConnectionFailed) ||
                         result.lastReply.startsWith(QStringLiteral("421"));
    if (!result && lastReused && dropped && !cancelled)
        result = attempt();
    if (result.error == TransportError::CertificateRefused && result.serverKey.isEmpty())
        result = probeServerKey(result);
    if (result.serverUnreachable())
        unreachable = result;
    return result;
}
// Connects once more without trusting anything, only to learn the key the server shows; the
// probe pin fails the handshake, so no user name or password is sent.
TransportResult FtpSessionState::probeServerKey(TransportResult refused)
{
    const RemoteEndpoint trusted = endpoint;
    endpoint.pinnedKey = QString::fromLatin1(probePin);
    const TransportResult probe = run(Transfer(TransportStep::Connect));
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

// Whether the folder the connection is in lists name.
bool FtpSessionState::listed(const QString& name)
{
    QByteArray listing;
    Transfer listFolder = here(TransportStep::Delete);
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
} // namespace ladewart
