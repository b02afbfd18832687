// Checks on what a test server holds and on the connections to it. Header-only.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>

namespace ladewart::test {

// Everything below a local folder: each file's relative path with its content, each folder's
// relative path with a final "/" and no content; hidden names included.
inline QMap<QString, QByteArray> FolderContents(const QString& localFolder)
{
    const QDir top(localFolder);
    QMap<QString, QByteArray> found;
    QDirIterator it(top.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = top.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            found.insert(relative + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(path);
            found.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    return found;
}

// The TCP connections this process holds open to a port: established ones whose far end is that
// port. Sockets of other processes (tests running beside this one, whose servers may have the same
// port number on another address) do not count. Data connections go to other ports.
inline int ConnectionsTo(quint16 port)
{
    QSet<QByteArray> ownSockets; // inode numbers
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(fd));
        const QString prefix = descriptors.filePath(QStringLiteral("socket:["));
        if (target.startsWith(prefix))
            ownSockets.insert(target.mid(prefix.size()).chopped(1).toLatin1());
    }
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            // sl, local address:port, remote address:port, state (01: established), ..., inode (9)
            if (fields.size() > 9 && fields[3] == "01" &&
                fields[2].mid(fields[2].indexOf(':') + 1).toUInt(nullptr, 16) == port &&
                ownSockets.contains(fields[9]))
                ++count;
        }
    }
    return count;
}

} // namespace ladewart::test
