#include "ftp/FtpConnection.h"

#include "ftp/FtpSessionState.h"
#include "ftp/SafeUpload.h"

#include <algorithm>
#include <optional>

namespace ladewart {

namespace {

// CR, LF or NUL would end or cut an FTP command and let text slip in as a command of its own.
bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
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

} // namespace

FtpConnection::FtpConnection() : m_state(std::make_unique<FtpSessionState>()) {}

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
    FtpSessionState& s = *m_state;
    if (const std::optional<FtpResult> unsafe =
            UnsafeInput(s.endpoint, QString(), QStringLiteral("-"), FtpStep::Connect))
        return *unsafe;
    return s.runWithOneReconnect([&] { return s.run(Transfer(FtpStep::Connect)); });
}

FtpResult FtpConnection::upload(const FtpUpload& request)
{
    FtpSessionState& s = *m_state;
    if (const std::optional<FtpResult> unsafe =
            UnsafeInput(s.endpoint, request.remoteFolder, request.remoteName, FtpStep::Put))
        return *unsafe;
    return s.runWithOneReconnect([&] { return UploadSafely(s, request); });
}

FtpResult FtpConnection::remove(const FtpDeletion& request)
{
    FtpSessionState& s = *m_state;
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
    FtpSessionState& s = *m_state;
    s.dropConnection();
    s.entryPath.clear();
    s.onlyTls13 = false;
    s.cancelled = false;
    s.unreachable.reset();
}

bool FtpConnection::isSendable(QStringView text)
{
    // libcurl refuses every control character in a URL path, so a name carries none.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace ladewart
