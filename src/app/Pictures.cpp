/*
 * Builds icons from the program's SVG resources, by name or by watch state.
 */
#include "app/Pictures.h"

namespace ladewart {

QIcon Picture(const QString& name)
{
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
}

QIcon StatusPicture(WatchStatus status)
{
    switch (status) {
    case WatchStatus::AccessingServer:
        return Picture(QStringLiteral("status-access"));
    case WatchStatus::Active:
        return Picture(QStringLiteral("status-active"));
    case WatchStatus::Stopped:
        break;
    }
    // Reached for Stopped and for any value outside the named cases, so every status gets a
    // picture.
    return Picture(QStringLiteral("status-stopped"));
}

QIcon ErrorStatusPicture()
{
    return Picture(QStringLiteral("status-error"));
}

} // namespace ladewart
