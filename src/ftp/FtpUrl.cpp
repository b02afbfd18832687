/*
 * Turns a server setting into the host:port authority of an ftp or ftps URL, then into the URL of
 * one file. UrlAuthority splits off and checks the port, checks the host, and brackets IPv6 hosts;
 * TransferUrl picks the default port by TLS mode.
 */
#include "ftp/FtpUrl.h"

#include <QUrl>

#include <algorithm>

namespace ladewart {

namespace {

constexpr int ftpPort = 21;
constexpr int implicitFtpsPort = 990;

} // namespace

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
        // Several colons without brackets make a bare IPv6 host, so "::1" always takes the default
        // port.
        v6 = true;
    } else if (const qsizetype colon = server.indexOf(QLatin1Char(':')); colon >= 0) {
        host = server.left(colon);
        port = server.mid(colon + 1);
    }

    bool portOk = false;
    const int portNumber = port.toInt(&portOk);
    // An empty port, as in "host:", fails toInt; digitsOnly turns away everything but plain
    // digits.
    const bool digitsOnly = std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit(); });
    if (!portOk || !digitsOnly || portNumber < 1 || portNumber > 0xFFFF || host.isEmpty())
        return std::nullopt;

    // Colon and percent pass only in IPv6 hosts, where they belong to the address and its zone id.
    const QString forbidden = v6 ? QStringLiteral(" /\\?#@[]") : QStringLiteral(" /\\?#@:[]%");
    const bool hostOk = std::none_of(host.begin(), host.end(), [&](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c);
    });
    if (!hostOk)
        return std::nullopt;
    // For example, "[fe80::1%eth0]:2121" becomes "[fe80::1%25eth0]:2121".
    if (v6) // a zone id ("%eth0") is written "%25eth0" inside a URL
        host = QLatin1Char('[') + QString(host).replace(QLatin1Char('%'), QStringLiteral("%25")) +
               QLatin1Char(']');
    return (host + QLatin1Char(':') + QString::number(portNumber)).toUtf8();
}

std::optional<QByteArray> TransferUrl(const RemoteEndpoint& endpoint, const QString& name)
{
    const bool implicit = endpoint.tls == TlsMode::Implicit;
    const std::optional<QByteArray> authority =
        UrlAuthority(endpoint.server, implicit ? implicitFtpsPort : ftpPort);
    if (!authority)
        return std::nullopt;
    // Percent-encoding keeps a "/" or "?" in the name from changing the path: "a b/c" becomes
    // "a%20b%2Fc".
    return QByteArray(implicit ? "ftps://" : "ftp://") + *authority + '/' + QUrl::toPercentEncoding(name);
}

} // namespace ladewart
