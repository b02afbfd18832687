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

namespace {

#ifdef Q_OS_UNIX
// Every folder of a deep chain has a name this long.
const QByteArray DeepName(200, 'd');
#endif

} // namespace

bool TempTree::folderBeyondPathLimit(const QString& relative)
{
#ifdef Q_OS_UNIX
    return deepFile(relative, PATH_MAX / DeepName.size() + 2, "tief.htm");
#else
    Q_UNUSED(relative);
    return false;
#endif
}

QString TempTree::fileBeyondPathLimit(const QString& relative)
{
#ifdef Q_OS_UNIX
    // As many levels as keep the deepest folder's path (with its separator) below the limit; a name
    // longer than one level then takes the file's path beyond it.
    const qsizetype top = QFile::encodeName(path(relative)).size();
    const int levels = int((PATH_MAX - 2 - top) / (DeepName.size() + 1));
    const QByteArray name = QByteArray(240, 'f') + ".htm";
    if (!deepFile(relative, levels, name))
        return {};
    QString full = path(relative);
    for (int i = 0; i < levels; ++i)
        full += QLatin1Char('/') + QString::fromLatin1(DeepName);
    return full + QLatin1Char('/') + QString::fromLatin1(name);
#else
    Q_UNUSED(relative);
    return {};
#endif
}

bool TempTree::deepFile(const QString& relative, int levels, const QByteArray& name)
{
#ifdef Q_OS_UNIX
    m_removeWithRm = true;
    const QString top = folder(relative);
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i < levels; ++i) {
        const int next = ::mkdirat(fd, DeepName.constData(), 0700) == 0
                             ? ::openat(fd, DeepName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ::close(fd);
    if (file < 0)
        return false;
    ::close(file);
    return true;
#else
    Q_UNUSED(relative);
    Q_UNUSED(levels);
    Q_UNUSED(name);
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
