#include "engine/TransferredState.h"

#include "util/PathHelpers.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ladewart {

namespace {

constexpr quint32 Magic = 0x464C5A53; // "FLZS"
constexpr quint32 Version = 1;

} // namespace

QString StateFolder(const QString& dataFolder)
{
    return WithTrailingBackslash(dataFolder) + QStringLiteral("zustand") + NativeSeparator();
}

QString StateFileFor(const QString& definitionFile, const QString& folder)
{
    const QString full = QDir::toNativeSeparators(QFileInfo(definitionFile).absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return WithTrailingBackslash(folder) + QFileInfo(full).completeBaseName() + QLatin1Char('-') +
           QString::fromLatin1(hash) + QStringLiteral(".zustand");
}

bool SaveTransferredState(const QString& file, const TransferredState& state)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The paths tell what the user keeps where: readable by the owner only.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << Magic << Version << state.root << state.excludeSubfolders << state.snapshot.FilePaths
           << state.snapshot.FileTimes << qint64(state.snapshot.Folders.size());
    for (const ScannedFolder& folder : state.snapshot.Folders)
        stream << folder.path << qint64(folder.firstFile) << qint64(folder.fileCount);
    stream << state.heldDeletions;
    if (stream.status() != QDataStream::Ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

std::optional<TransferredState> LoadTransferredState(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint32 version = 0;
    TransferredState state;
    qint64 folders = 0;
    stream >> magic >> version;
    if (magic != Magic || version != Version)
        return std::nullopt;
    stream >> state.root >> state.excludeSubfolders >> state.snapshot.FilePaths >> state.snapshot.FileTimes >>
        folders;
    const qsizetype files = state.snapshot.FilePaths.size();
    if (stream.status() != QDataStream::Ok || state.snapshot.FileTimes.size() != files || folders < 0 ||
        folders > files + 1000000)
        return std::nullopt;
    // Each folder's files must lie in order within the lists, as a scan leaves them.
    qsizetype next = 0;
    for (qint64 i = 0; i < folders; ++i) {
        ScannedFolder folder;
        qint64 first = 0;
        qint64 count = 0;
        stream >> folder.path >> first >> count;
        if (stream.status() != QDataStream::Ok || first != next || count < 0 || first + count > files)
            return std::nullopt;
        folder.firstFile = first;
        folder.fileCount = count;
        next = first + count;
        state.snapshot.Folders.append(folder);
    }
    stream >> state.heldDeletions;
    if (stream.status() != QDataStream::Ok || next != files)
        return std::nullopt;
    return state;
}

} // namespace ladewart
