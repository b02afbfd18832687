/*
 * Helpers for local paths built on the native separator: splitting, trailing separators, folder
 * and slash conversion, and existence checks. FileExists accepts a wildcard in the last component
 * only; localFileState also separates missing files from unreadable ones.
 */
#include "util/PathHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace ladewart {

QChar NativeSeparator()
{
    return QDir::separator();
}

void SplitPath(const QString& path, QString& folder, QString& name)
{
    // For "/a/b.txt" the folder is "/a/", keeping its separator, and the name is "b.txt". Without
    // any separator the folder is left as the caller passed it.
    const qsizetype at = path.lastIndexOf(NativeSeparator());
    if (at < 0) {
        name = path;
        return;
    }
    folder = path.left(at + 1);
    name = path.mid(at + 1);
}

QString withTrailingSeparator(const QString& path)
{
    return path.endsWith(NativeSeparator()) ? path : path + NativeSeparator();
}

QString AppFolder()
{
    return withTrailingSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString ConvertSlashes(const QString& path, int direction)
{
    QString result = path;
    switch (direction) {
    case int(SlashDirection::ToLocal):
        return result.replace(QLatin1Char('/'), NativeSeparator());
    case int(SlashDirection::ToRemote):
        // Backslashes become '/' on every system. The native separator is replaced as well, which
        // does nothing where it is already '/'.
        return result.replace(QLatin1Char('\\'), QLatin1Char('/'))
            .replace(NativeSeparator(), QLatin1Char('/'));
    default:
        // An unknown direction returns the path unchanged.
        return result;
    }
}

namespace {

// An ordinary file: not a folder, and on Windows neither hidden nor a system file.
bool IsOrdinaryFile(const QFileInfo& info)
{
#ifdef Q_OS_WIN
    return info.isFile() && !info.isHidden();
#else
    return info.isFile();
#endif
}

bool HasWildcard(const QString& text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

} // namespace

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    QString folder;
    QString name;
    SplitPath(path, folder, name);
    // Without a wildcard in the name the path is checked directly. With one, a wildcard in the
    // folder part as well makes the check fail.
    if (!HasWildcard(name))
        return IsOrdinaryFile(QFileInfo(path));
    if (HasWildcard(folder))
        return false;
    // An empty folder part means the current directory.
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Hidden and system entries are listed on purpose, so that IsOrdinaryFile is the only filter
    // that decides.
    const QFileInfoList matches = dir.entryInfoList({name}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : matches)
        if (IsOrdinaryFile(info))
            return true;
    return false;
}

LocalFileState localFileState(const QString& path)
{
    if (path.isEmpty())
        return {};
#ifdef Q_OS_WIN
    // Here failures are not told apart: anything that is not an ordinary file counts as Missing.
    return {IsOrdinaryFile(QFileInfo(path)) ? FilePresence::Present : FilePresence::Missing};
#else
    struct stat info;
    // stat follows links; an existing entry that is not a regular file, such as a folder, counts
    // as Missing.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return {S_ISREG(info.st_mode) ? FilePresence::Present : FilePresence::Missing};
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return {};
    // Any other failure, such as denied access, is reported as Unreadable together with its errno.
    // A path that does not exist gives the same default state as an empty path.
    return {FilePresence::Unreadable, error};
#endif
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace ladewart
