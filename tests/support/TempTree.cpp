#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifdef Q_OS_UNIX
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ladewart::test {

TempTree::TempTree() = default;

TempTree::~TempTree()
{
    // Qt's removal goes by whole decoded paths, which deep folders exceed and names that are no
    // valid UTF-8 do not survive; rm walks from open folders with the names as they are.
    if (m_removeWithRm)
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir.path()});
}

bool TempTree::folderBeyondPathLimit(const QString& relative)
{
#ifdef Q_OS_UNIX
    m_removeWithRm = true;
    const QString top = folder(relative);
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QByteArray name(200, 'd');
    for (int i = 0; fd >= 0 && i < PATH_MAX / 200 + 2; ++i) {
        const int next = ::mkdirat(fd, name.constData(), 0700) == 0
                             ? ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, "tief.htm", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
#else
    Q_UNUSED(relative);
    return false;
#endif
}

QString TempTree::root() const
{
    return QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
}

QString TempTree::path(const QString& relative) const
{
    return QDir::toNativeSeparators(m_dir.filePath(relative));
}

QString TempTree::file(const QString& relative, const QByteArray& content)
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return full;
}

QString TempTree::folder(const QString& relative)
{
    const QString full = path(relative);
    QDir().mkpath(full);
    return full;
}

bool TempTree::remove(const QString& relative)
{
    const QString full = path(relative);
    if (QFileInfo(full).isDir())
        return QDir(full).removeRecursively();
    return QFile::remove(full);
}

QByteArray TempTree::rawPath(const QString& relative, const QByteArray& name)
{
    m_removeWithRm = true;
    return QFile::encodeName(folder(relative)) + '/' + name;
}

bool TempTree::setModified(const QString& relative, const QDateTime& time)
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

bool TempTree::touch(const QString& relative, int seconds)
{
    const QDateTime old = QFileInfo(path(relative)).lastModified();
    return setModified(relative, old.addSecs(seconds));
}

} // namespace ladewart::test
