// The address of a transfer: host and port from the server setting, as an ftp or ftps URL.
#pragma once

#include "ftp/FtpConnection.h"

#include <QByteArray>

#include <optional>

namespace ladewart {

// "host", "host:port", "[v6]:port", "[v6]" or a bare v6 literal, as the authority of an ftp URL.
std::optional<QByteArray> UrlAuthority(const QString& server, int defaultPort);

// The URL of name on the endpoint's server; none when the server setting is no host[:port]. The path
// is only the name: folders are changed by commands of their own.
std::optional<QByteArray> TransferUrl(const RemoteEndpoint& endpoint, const QString& name);

} // namespace ladewart
