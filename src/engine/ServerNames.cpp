/*
 * Maps each file of one scan to its server path and answers which local file holds a given path.
 * mayMeet tells callers whether two paths can meet at all; pathOf builds the key they meet under;
 * holder builds its table on the first call and answers every later lookup from it.
 */
#include "engine/ServerNames.h"

#include "engine/TransferJob.h"

#include <QDir>

#include <utility>

namespace ladewart {

ServerNames::ServerNames(const FolderSnapshot& snapshot, Mapping mapping)
    : m_snapshot(snapshot), m_mapping(std::move(mapping))
{
}

bool ServerNames::mayMeet(const QStringList& paths, const QString& root, bool foldsCase)
{
    if (foldsCase)
        return true;
    // Where the backslash is the separator, it is one on the server as well.
    if (QDir::separator() == QLatin1Char('\\'))
        return false;
    for (const QString& path : paths) {
        // Only the part below root is checked, so a backslash in root itself does not count.
        if (QStringView(path).mid(root.size()).contains(QLatin1Char('\\')))
            return true;
    }
    return false;
}

QString ServerNames::pathOf(const RemoteTarget& target)
{
    const QString joined = target.remoteFolder + QLatin1Char('/') + target.remoteName;
    QString path;
    path.reserve(joined.size());
    for (const QChar c : joined) {
        // Collapses runs of slashes, so folder "/a/" and name "b" give "/a/b", not "/a//b".
        if (c != QLatin1Char('/') || !path.endsWith(QLatin1Char('/')))
            path.append(c);
    }
    return path;
}

QStringList ServerNames::foldersAbove(const QString& serverPath)
{
    QStringList folders;
    // Searching from 1 skips the leading slash. For "/a/b/c.htm", it cuts at 2 ("/a"), then at 4
    // ("/a/b"), and stops when indexOf returns -1.
    for (qsizetype at = serverPath.indexOf(QLatin1Char('/'), 1); at > 0;
         at = serverPath.indexOf(QLatin1Char('/'), at + 1))
        folders.append(serverPath.left(at));
    return folders;
}

QString ServerNames::holder(const QString& serverPath)
{
    // The table is built once; the snapshot changing after the first call is not seen.
    if (!m_mapped) {
        m_mapped = true;
        m_holders.reserve(m_snapshot.size());
        for (const QString& path : m_snapshot.FilePaths) {
            const QString serverPath = m_mapping(path);
            // The first file in scan order keeps the path; later files with the same server path
            // do not replace it.
            if (!m_holders.contains(serverPath))
                m_holders.insert(serverPath, path);
        }
    }
    return m_holders.value(serverPath);
}

} // namespace ladewart
