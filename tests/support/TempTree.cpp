#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ladewart::test {

TempTree::TempTree() = default;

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
