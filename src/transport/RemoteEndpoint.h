// Where the server is and how to reach it: address, login, mode, encryption and timeouts.
#pragma once

#include <QString>

namespace ladewart {

struct RemoteTimeouts
{
    int connectSeconds = 60; // connect and login, as the system library's default
    int stallSeconds = 60;   // no byte moving for this long ends a transfer or a wait for a reply

    bool operator==(const RemoteTimeouts&) const = default;
};

enum class TlsMode : int
{
    None = 0,     // plain FTP
    Explicit = 1, // AUTH TLS on the FTP port
    Implicit = 2  // TLS from the first byte, port 990 by default
};

struct RemoteEndpoint
{
    QString server; // "host", "host:port", "[v6]:port" or a bare v6 literal
    QString user;
    QString password;
    bool active = false;
    TlsMode tls = TlsMode::None;
    QString pinnedKey; // "sha256//<base64>": exactly this server key is trusted instead of the CA check
    QString caFile;    // certificate authorities to trust; empty: the system's store
    RemoteTimeouts timeouts;

    bool operator==(const RemoteEndpoint&) const = default;

    // The address a file in folder has on the server, as the status bar and the log show it.
    [[nodiscard]] QString displayUrl(const QString& folder, const QString& name) const;
};

} // namespace ladewart
