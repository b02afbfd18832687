#include "util/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ladewart {

namespace {

// The same file however it is named: relative, through a link, in another letter case on Windows.
QString FileKey(const QString& definitionFile)
{
    const QFileInfo info(definitionFile);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
#ifdef Q_OS_WIN
    return path.toLower();
#else
    return path;
#endif
}

QString LockBase(const QString& definitionFile)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(folder);
    const QByteArray hash =
        QCryptographicHash::hash(FileKey(definitionFile).toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    return QDir(folder).filePath(QStringLiteral("ftp-ladewart-") + QString::fromLatin1(hash));
}

} // namespace

InstanceLock::InstanceLock(const QString& definitionFile)
    : m_base(LockBase(definitionFile)), m_file(m_base + QStringLiteral(".lock"))
{
    // A program runs for days: only a dead owner makes the lock stale, never its age.
    m_file.setStaleLockTime(0);
}

bool InstanceLock::tryLock()
{
    if (!m_file.tryLock(0))
        return false;
    // For its owner only, like the program's other files; Qt makes it readable for everyone.
    QFile::setPermissions(m_file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace ladewart
