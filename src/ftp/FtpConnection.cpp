#include "ftp/FtpConnection.h"

#include "ftp/FtpSessionState.h"
#include "ftp/SafeUpload.h"
#include "transport/RemoteNames.h"

#include <optional>

namespace ladewart {

namespace {

// CR, LF or NUL would end or cut an FTP command and let text slip in as a command of its own.
bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Text that would break a command never reaches the server: not even a connection is made.
std::optional<TransportResult> UnsafeInput(const RemoteEndpoint& endpoint, const QString& folder,
                                           const QString& name, TransportStep finalStep)
{
    if (HasLineBreakOrNul(endpoint.user) || HasLineBreakOrNul(endpoint.password))
        return transportFailure(TransportError::InvalidInput, TransportStep::Connect);
    if (!isSendable(folder))
        return transportFailure(TransportError::InvalidInput, TransportStep::Folder);
    if (name.isEmpty() || !isSendable(name))
        return transportFailure(TransportError::InvalidInput, finalStep);
    return std::nullopt;
}

} // namespace

FtpConnection::FtpConnection() : m_state(std::make_unique<FtpSessionState>()) {}

FtpConnection::~FtpConnection() = default;

void FtpConnection::setEndpoint(const RemoteEndpoint& endpoint)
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

TransportResult FtpConnection::logIn()
{
    FtpSessionState& s = *m_state;
    if (const std::optional<TransportResult> unsafe =
            UnsafeInput(s.endpoint, QString(), QStringLiteral("-"), TransportStep::Connect))
        return *unsafe;
    return s.runWithOneReconnect([&] { return s.run(Transfer(TransportStep::Connect)); });
}

TransportResult FtpConnection::upload(const UploadRequest& request)
{
    FtpSessionState& s = *m_state;
    if (const std::optional<TransportResult> unsafe =
            UnsafeInput(s.endpoint, request.remoteFolder, request.remoteName, TransportStep::Put))
        return *unsafe;
    return s.runWithOneReconnect([&] { return UploadSafely(s, request); });
}

TransportResult FtpConnection::remove(const DeletionRequest& request)
{
    FtpSessionState& s = *m_state;
    if (const std::optional<TransportResult> unsafe =
            UnsafeInput(s.endpoint, request.remoteFolder, request.remoteName, TransportStep::Delete))
        return *unsafe;

    return s.runWithOneReconnect([&]() -> TransportResult {
        if (std::optional<TransportResult> outcome = s.enterForDeletion(request.remoteFolder))
            return *outcome;
        const QString deletion = QStringLiteral("DELE ") + request.remoteName;
        const TransportResult result = s.run(s.here(TransportStep::Delete, {Lenient(deletion)}));
        if (!result || s.accepted(deletion))
            return result;
        const TransportResult refused = s.refusal(TransportStep::Delete);
        if (!refused.lastReply.startsWith(QStringLiteral("550")))
            return refused;
        // Gone already is what a deletion wants. The folder may have gone from under the
        // connection, so it is entered afresh; then its listing tells gone from refused.
        s.folder.reset();
        if (std::optional<TransportResult> outcome = s.enterForDeletion(request.remoteFolder))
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
    FtpSessionState& s = *m_state;
    s.dropConnection();
    s.entryPath.clear();
    s.onlyTls13 = false;
    s.cancelled = false;
    s.unreachable.reset();
}

} // namespace ladewart
