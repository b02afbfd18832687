/*
 * Chooses the program's folders from one test: the layout counts as installed when the resource
 * folder exists at the build-configured path relative to the program's folder.
 */
#include "util/AppLocations.h"

#include "util/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ladewart {

namespace {

QString InstalledResourceFolder()
{
    return QDir::cleanPath(AppFolder() + QStringLiteral(LADEWART_RESOURCES_FROM_BINDIR));
}

} // namespace

bool IsInstalled()
{
    return QFileInfo(InstalledResourceFolder()).isDir();
}

QString DataFolder()
{
    const QString appFolder = AppFolder();
    // An uninstalled program keeps its data beside itself only when that folder is writable;
    // otherwise the per-user folder is used, and it is created first.
    if (!IsInstalled() && QFileInfo(appFolder).isWritable())
        return appFolder;
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/ftp-ladewart");
    QDir().mkpath(perUser);
    return withTrailingSeparator(QDir::toNativeSeparators(perUser));
}

QString ResourceFolder()
{
    return IsInstalled() ? withTrailingSeparator(QDir::toNativeSeparators(InstalledResourceFolder()))
                         : AppFolder();
}

} // namespace ladewart
