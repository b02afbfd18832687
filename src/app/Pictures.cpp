#include "app/Pictures.h"

#include "engine/UserInterface.h"

namespace ladewart {

QIcon Picture(const QString& name)
{
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
}

QIcon StatusPicture(int mode)
{
    switch (mode) {
    case AccessingServer:
        return Picture(QStringLiteral("status-access"));
    case Active:
        return Picture(QStringLiteral("status-active"));
    default:
        return Picture(QStringLiteral("status-stopped"));
    }
}

} // namespace ladewart
