#include "engine/ChangeNotifications.h"

#include <QFile>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace ladewart {

namespace {

#ifdef Q_OS_LINUX

constexpr quint32 WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                  IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                  IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// Changes made by another machine to a network share, or below a file system in user space, send
// no notifications here; such trees are polled.
bool SendsNotifications(const QByteArray& path)
{
    struct statfs info;
    if (::statfs(path.constData(), &info) != 0)
        return false;
    constexpr long Cifs = 0xFF534D42;
    constexpr long Smb2 = 0xFE534D42;
    constexpr long Fuse = 0x65735546;
    constexpr long Ceph = 0x00C36400;
    switch (static_cast<long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case Cifs:
    case Smb2:
    case Fuse:
    case Ceph:
        return false;
    default:
        return true;
    }
}

#endif

} // namespace

ChangeNotifications::ChangeNotifications() = default;

ChangeNotifications::~ChangeNotifications()
{
    stop();
}

void ChangeNotifications::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
    m_paths.clear();
    m_watches.clear();
    m_dirty.clear();
    m_lost = true;
    m_limitReached = false;
}

bool ChangeNotifications::restart(const QString& root)
{
    stop();
    m_root = root;
#ifdef Q_OS_LINUX
    const QByteArray native = QFile::encodeName(root);
    struct stat info;
    if (root.isEmpty() || ::stat(native.constData(), &info) != 0 || !SendsNotifications(native))
        return false;
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_rootDevice = info.st_dev;
    m_rootInode = info.st_ino;
    watchFolder(root);
    if (m_watches.isEmpty()) {
        stop();
        return false;
    }
    // Drained while events run, so the system's queue seldom overflows between two due ticks.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { drain(); });
    return true;
#else
    return false;
#endif
}

void ChangeNotifications::beginWholeScan()
{
    if (!isActive())
        return;
    drain();
    m_dirty.clear();
    m_lost = false;
}

void ChangeNotifications::watchFolder(const QString& folder)
{
#ifdef Q_OS_LINUX
    if (!isActive() || m_watches.contains(folder))
        return;
    // Following a link here would watch a folder the scan never enters.
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), WatchedEvents);
    if (wd < 0) {
        if (errno == ENOSPC || errno == ENOMEM)
            m_limitReached = true;
        return;
    }
    // The same folder under a second name (a bind mount inside the tree) keeps its first name.
    if (m_paths.contains(wd))
        return;
    m_paths.insert(wd, folder);
    m_watches.insert(folder, wd);
#else
    Q_UNUSED(folder);
#endif
}

void ChangeNotifications::dropWatchesBelow(const QString& folder)
{
#ifdef Q_OS_LINUX
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (!it.key().startsWith(folder)) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(m_fd, it.value());
        m_paths.remove(it.value());
        it = m_watches.erase(it);
    }
#else
    Q_UNUSED(folder);
#endif
}

void ChangeNotifications::drain()
{
#ifdef Q_OS_LINUX
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            handle(event->wd, event->mask, name);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
#endif
}

void ChangeNotifications::handle(int wd, quint32 mask, const QString& name)
{
#ifdef Q_OS_LINUX
    if (mask & IN_Q_OVERFLOW) {
        m_lost = true;
        return;
    }
    const QString folder = m_paths.value(wd);
    if (folder.isEmpty())
        return;
    if (mask & IN_IGNORED) {
        m_paths.remove(wd);
        m_watches.remove(folder);
        if (folder == m_root)
            m_lost = true;
        return;
    }
    if (folder == m_root && (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT))) {
        m_lost = true;
        return;
    }
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        return; // the parent's folder tells of it
    m_dirty.insert(folder);
    if (!(mask & IN_ISDIR) || name.isEmpty())
        return;
    const QString sub = folder + name + QLatin1Char('/');
    // A folder moved away keeps its watches under its new name, which this tree does not know.
    if (mask & (IN_MOVED_FROM | IN_DELETE))
        dropWatchesBelow(sub);
    // Watched at once, so that files made in it before the next tick are not missed by anything.
    if (mask & (IN_CREATE | IN_MOVED_TO))
        watchFolder(sub);
#else
    Q_UNUSED(wd);
    Q_UNUSED(mask);
    Q_UNUSED(name);
#endif
}

bool ChangeNotifications::rootReplaced() const
{
#ifdef Q_OS_LINUX
    // A share mounted over the folder, or unmounted from it, sends nothing; its identity tells.
    struct stat info;
    return ::stat(QFile::encodeName(m_root).constData(), &info) != 0 ||
           quint64(info.st_dev) != m_rootDevice || quint64(info.st_ino) != m_rootInode;
#else
    return true;
#endif
}

ChangeNotifications::Changes ChangeNotifications::take()
{
    Changes changes;
    if (!isActive())
        return changes;
    drain();
    if (rootReplaced()) {
        restart(m_root);
        return changes;
    }
    changes.complete = !m_lost && !m_limitReached;
    changes.folders = QStringList(m_dirty.cbegin(), m_dirty.cend());
    m_dirty.clear();
    m_lost = false;
    return changes;
}

} // namespace ladewart
