// Which local file holds each name on the server. Two local names can map to one server name (a
// letter-case choice, a backslash in a folder name, which becomes a folder level there); the first
// in scan order holds it, and a transfer for another must neither overwrite nor delete its copy.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace ladewart {

struct RemoteTarget;

class ServerNames
{
public:
    // The server path of a local file (pathOf its target).
    using Mapping = std::function<QString(const QString& localPath)>;

    // Nothing is mapped until holder() is asked first; then every file of snapshot is.
    ServerNames(const FolderSnapshot& snapshot, Mapping mapping);

    // Whether two local paths below root can map to one server path at all: only with a letter-case
    // choice or a backslash in a path, so that without either nothing needs mapping.
    static bool mayMeet(const QStringList& paths, const QString& root, bool foldsCase);

    // The path a target names on the server with single slashes: the key under which files meet.
    static QString pathOf(const RemoteTarget& target);
    // The folders above a server path, the outermost first ("/a/b/c.htm": "/a", "/a/b").
    static QStringList foldersAbove(const QString& serverPath);

    // The first file of the snapshot, in scan order, whose server path is serverPath; empty when none is.
    QString holder(const QString& serverPath);

private:
    const FolderSnapshot& m_snapshot;
    Mapping m_mapping;
    QHash<QString, QString> m_holders;
    bool m_mapped = false;
};

} // namespace ladewart
