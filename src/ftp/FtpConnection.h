// One FTP or FTPS control connection, held for one poll cycle: it logs in on the first operation
// and serves every upload and deletion of the cycle until close(). No curl header leaks out of here.
#pragma once

#include "ftp/FtpResult.h"

#include <QString>

#include <functional>
#include <memory>

namespace ladewart {

struct FtpSessionState;

struct FtpTimeouts
{
    int connectSeconds = 60; // connect and login, as the system library's default
    int stallSeconds = 60;   // no byte moving for this long ends a transfer or a wait for a reply

    bool operator==(const FtpTimeouts&) const = default;
};

enum class TlsMode : int
{
    None = 0,     // plain FTP
    Explicit = 1, // AUTH TLS on the FTP port
    Implicit = 2  // TLS from the first byte, port 990 by default
};

struct FtpEndpoint
{
    QString server; // "host", "host:port", "[v6]:port" or a bare v6 literal
    QString user;
    QString password;
    bool active = false;
    TlsMode tls = TlsMode::None;
    QString pinnedKey; // "sha256//<base64>": exactly this server key is trusted instead of the CA check
    QString caFile;    // certificate authorities to trust; empty: the system's store
    FtpTimeouts timeouts;

    bool operator==(const FtpEndpoint&) const = default;
};

struct FtpUpload
{
    QString localPath;
    QString remoteFolder; // empty: the login folder
    QString remoteName;
    bool binary = true;
    bool viaTemporaryName = false; // stored under a temporary name, renamed over the target when whole
    // With createFolders, a remoteFolder that cannot be entered is made one level at a time from
    // the root (absolute) or the login folder (relative); a file in the way of a level is deleted.
    bool createFolders = false;
    // The remote folder the user set: it and the folders above it are made only when this
    // connection has been in it before (it was deleted meanwhile), so that a typo stays an error.
    QString configuredFolder;
};

struct FtpDeletion
{
    QString remoteFolder; // empty: the login folder
    QString remoteName;
};

class FtpConnection
{
    Q_DISABLE_COPY_MOVE(FtpConnection)

public:
    FtpConnection();
    ~FtpConnection();

    // A different endpoint than the one connected to ends the connection held.
    void setEndpoint(const FtpEndpoint& endpoint);

    // Run while an operation waits or transfers, at least once a second, so a window stays alive.
    void setEventPump(std::function<void()> pump);

    // Connects and logs in, nothing more: whether the server can be reached and trusted.
    [[nodiscard]] FtpResult logIn();

    [[nodiscard]] FtpResult upload(const FtpUpload& request);
    [[nodiscard]] FtpResult remove(const FtpDeletion& request);

    // Ends a running operation within about a second; every later one fails at once until close().
    void cancel();

    // Says goodbye to the server and forgets the connection, cancellation included; what it learnt
    // of the server (what it offers, how it renames) stays until the endpoint changes.
    void close();

    // The name a file has on the server while it is being stored under a temporary name.
    static QString temporaryName(const QString& remoteName);
    static bool isTemporaryName(const QString& name);
    // False for a folder or name with a control character: no command ever names it.
    static bool isSendable(QStringView text);

private:
    std::unique_ptr<FtpSessionState> m_state;
};

} // namespace ladewart
