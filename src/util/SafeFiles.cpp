#include "util/SafeFiles.h"

#include <QDir>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ladewart {

namespace {

#ifndef Q_OS_WIN

int OpenFlags(QIODevice::OpenMode mode, FileKind kind)
{
    const bool reads = mode.testFlag(QIODevice::ReadOnly);
    const bool writes = mode.testFlag(QIODevice::WriteOnly);
    int flags = O_CLOEXEC | O_NONBLOCK | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    if (writes)
        flags |= O_CREAT;
    if (mode.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    // As QFile does: writing alone starts the file afresh.
    if (mode.testFlag(QIODevice::Truncate) || (writes && !reads && !mode.testFlag(QIODevice::Append)))
        flags |= O_TRUNC;
    if (kind == FileKind::OwnRegular)
        flags |= O_NOFOLLOW;
    return flags;
}

#endif

} // namespace

bool openWithoutWaiting(QFile& file, QIODevice::OpenMode mode, FileKind kind)
{
#ifdef Q_OS_WIN
    const QFileInfo info(file.fileName());
    if (kind != FileKind::Any && info.exists() &&
        (!info.isFile() || (kind == FileKind::OwnRegular && info.isSymLink())))
        return false;
    return file.open(mode);
#else
    // O_NONBLOCK: opening a FIFO neither waits for a writer nor for a reader.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), OpenFlags(mode, kind), 0600);
    if (fd < 0)
        return false;
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (kind != FileKind::Any && !regular) {
        ::close(fd);
        return false;
    }
    // QFile would seek a file opened for appending to its end, which a pipe cannot do; the system
    // appends anyway.
    const QIODevice::OpenMode opened = regular ? mode : mode & ~QIODevice::Append;
    if (!file.open(fd, opened, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#endif
}

bool makePrivateFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(folder).isDir() && QDir().mkpath(QFileInfo(folder).absolutePath()))
        static_cast<void>(
            QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Made meanwhile by someone else is as good.
    return QFileInfo(folder).isDir();
}

} // namespace ladewart
