/*
 * Locates the state files: StateFolder adds a "zustand" subfolder to the data folder. StateFileFor
 * names each file from the definition's base name and the first 16 hex digits of a SHA-1 of its
 * absolute native path.
 */
#include "engine/TransferredState.h"

#include "util/PathHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace ladewart {

QString StateFolder(const QString& dataFolder)
{
    return withTrailingSeparator(dataFolder) + QStringLiteral("zustand") + NativeSeparator();
}

QString StateFileFor(const QString& definitionFile, const QString& folder)
{
    const QString full = QDir::toNativeSeparators(QFileInfo(definitionFile).absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return withTrailingSeparator(folder) + QFileInfo(full).completeBaseName() + QLatin1Char('-') +
           QString::fromLatin1(hash) + QStringLiteral(".zustand");
}

} // namespace ladewart
