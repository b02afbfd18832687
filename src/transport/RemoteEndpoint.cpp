#include "transport/RemoteEndpoint.h"

namespace ladewart {

QString RemoteEndpoint::displayUrl(const QString& folder, const QString& name) const
{
    const QLatin1Char slash('/');
    return QStringLiteral("ftp://") + server + (folder.startsWith(slash) ? QString() : QString(slash)) +
           folder + (folder.endsWith(slash) ? QString() : QString(slash)) + name;
}

} // namespace ladewart
