// Change notifications for the watched tree (inotify on Linux): every folder is watched, links are
// not followed, new folders are watched as they appear. A notification only marks its folder as
// changed; the poll cycle lists the changed folders at its next due tick. Where notifications are
// not available, or some were lost, the cycle scans the whole tree as before.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QSocketNotifier;

namespace ladewart {

class ChangeNotifications
{
    Q_DISABLE_COPY_MOVE(ChangeNotifications)

public:
    ChangeNotifications();
    ~ChangeNotifications();

    // What happened since the last take().
    struct Changes
    {
        // False when only a scan of the whole tree can tell: notifications are not available, some
        // were lost (queue overflow, watch limit), or the watched folder was replaced or unmounted.
        bool complete = false;
        QStringList folders; // folders whose entries may have changed, each ending with the separator
    };

    // Starts over for the tree below root (ending with the separator): every watch is dropped and the
    // root is watched. False where notifications cannot be had; take() then never reports complete.
    bool restart(const QString& root);
    void stop();
    bool isActive() const { return m_fd >= 0; }
    QString root() const { return m_root; }

    // A whole scan starts: what was noted so far it will see anyway. Each folder is then watched
    // just before the scan lists it, so nothing that changes after its listing goes unnoticed.
    void beginWholeScan();
    void watchFolder(const QString& folder);

    Changes take();

    // True once a watch was refused because the system's limit of watches is reached; cleared by
    // restart(). While it holds, take() never reports complete.
    bool limitReached() const { return m_limitReached; }

    // Folders watched now.
    qsizetype watchCount() const { return m_paths.size(); }

private:
    void drain();
    void handle(int wd, quint32 mask, const QString& name);
    void dropWatchesBelow(const QString& folder);
    bool rootReplaced() const;

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QString m_root;
    quint64 m_rootDevice = 0;
    quint64 m_rootInode = 0;
    QHash<int, QString> m_paths; // watch descriptor -> folder
    QHash<QString, int> m_watches;
    QSet<QString> m_dirty;
    bool m_lost = true;
    bool m_limitReached = false;
};

} // namespace ladewart
