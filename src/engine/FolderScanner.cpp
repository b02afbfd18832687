// Walks the watched folder: one listing per folder, one metadata query per entry, no file opened.
#include "engine/FolderScanner.h"

#include "util/EventPump.h"
#include "util/PathHelpers.h"
#include "util/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringBuilder>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <qt_windows.h>
#else
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ladewart {

namespace {

// A folder still to be listed, spelled as the snapshot shows it and as the system wants it.
struct PendingFolder
{
    QString text; // ends with the separator
#ifndef Q_OS_WIN
    QByteArray native; // ends with the separator
#endif
    // Only the start folder may be reached through a link; below it links to folders are not entered.
    bool isStart = false;
};

ScanResult Failure(const QString& path, int error)
{
    return ScanResult{false, path, SystemErrorText(error), {}, {}};
}

void AppendFile(FolderSnapshot& snapshot, QString&& path, qint64 time)
{
    snapshot.FilePaths.append(std::move(path));
    snapshot.FileTimes.append(time);
}

#ifdef Q_OS_WIN

qint64 NanosecondsSinceEpoch(const FILETIME& time)
{
    // FILETIME counts 100 ns steps since 1601-01-01.
    constexpr qint64 epochIn1601Ticks = 116444736000000000LL;
    const qint64 ticks = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (ticks - epochIn1601Ticks) * 100;
}

ScanResult ListFolder(const PendingFolder& folder, FolderSnapshot& snapshot,
                      std::vector<PendingFolder>* subfolders)
{
    const QString pattern = folder.text + QLatin1Char('*');
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(reinterpret_cast<LPCWSTR>(pattern.utf16()), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty drive root lists not even "." and "..".
        return error == ERROR_FILE_NOT_FOUND ? ScanResult{} : Failure(folder.text, int(error));
    }
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('?')))
            continue;
        QString full = folder.text + name;
        const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (subfolders && !isLink)
                subfolders->push_back(PendingFolder{full + QLatin1Char('\\')});
        } else if (isLink) {
            // The listing describes the link itself; the snapshot wants its target.
            const QFileInfo target(full);
            if (target.isFile())
                AppendFile(snapshot, std::move(full), target.lastModified().toMSecsSinceEpoch() * 1000000);
        } else {
            AppendFile(snapshot, std::move(full), NanosecondsSinceEpoch(data.ftLastWriteTime));
        }
    } while (FindNextFileW(find, &data));
    const DWORD error = GetLastError();
    FindClose(find);
    return error == ERROR_NO_MORE_FILES ? ScanResult{} : Failure(folder.text, int(error));
}

#else

// Errors of following a link that mean it leads nowhere the scan could go.
bool IsDeadLink(int error)
{
    return error == ENOENT || error == EACCES || error == EPERM || error == ENOTDIR || error == ELOOP;
}

enum class NameKind
{
    Ascii,
    Encoded,
    Unsendable // holds a control character
};

// Here a name is bytes as the system keeps them; "?" is an ordinary character of it. A byte below
// 0x20 is a control character in every encoding the names may have.
NameKind ClassifyName(const char* name, qsizetype length)
{
    NameKind kind = NameKind::Ascii;
    for (const char* c = name; c != name + length; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20)
            return NameKind::Unsendable;
        if (byte >= 0x80)
            kind = NameKind::Encoded;
    }
    return kind;
}

// Joins folder and name into full; false for a name that does not survive decoding, since the file
// could not be reached again through the decoded path.
bool JoinName(const QString& folder, const char* name, qsizetype length, NameKind kind, QString& full)
{
    if (kind == NameKind::Ascii) {
        full = folder % QLatin1String(name, length);
        return true;
    }
    const QByteArray bytes = QByteArray::fromRawData(name, length);
    const QString decoded = QFile::decodeName(bytes);
    if (decoded.contains(QChar::ReplacementCharacter) && QFile::encodeName(decoded) != bytes)
        return false;
    full = folder % decoded;
    return true;
}

qint64 ModificationTime(const struct stat& info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

ScanResult ListFolder(const PendingFolder& folder, FolderSnapshot& snapshot,
                      std::vector<PendingFolder>* subfolders)
{
    int fd;
    if (folder.isStart) {
        fd = ::open(folder.native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        // Without its trailing separator, so that O_NOFOLLOW refuses a folder replaced by a link.
        const QByteArray path = folder.native.chopped(1);
        fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        return Failure(folder.text, errno);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return Failure(folder.text, error);
    }

    ScanResult result;
    struct stat info;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                result = Failure(folder.text, errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const auto length = qsizetype(std::strlen(name));
        const NameKind kind = ClassifyName(name, length);

        bool isFolder = entry->d_type == DT_DIR;
        if (isFolder) {
            // The listing already told us; a folder needs no query of its own.
            if (!subfolders)
                continue;
        } else {
            // A link is followed to its target; anything else is asked about itself, so that a
            // link the listing did not identify is recognised as one.
            bool isLink = entry->d_type == DT_LNK;
            if (!isLink) {
                if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    // Gone since the listing: absent, like a file deleted a moment earlier.
                    if (errno == ENOENT)
                        continue;
                    // Anything else (no right to look, a path too long) leaves the folder unknown.
                    result = Failure(folder.text, errno);
                    break;
                }
                isLink = S_ISLNK(info.st_mode);
            }
            if (isLink && ::fstatat(fd, name, &info, 0) != 0) {
                if (IsDeadLink(errno))
                    continue;
                result = Failure(folder.text, errno);
                break;
            }
            // Links to folders are never entered, so a link cycle cannot trap the scan. Pipes,
            // sockets and devices are no files to upload.
            if (S_ISDIR(info.st_mode)) {
                if (isLink || !subfolders)
                    continue;
                isFolder = true;
            } else if (!S_ISREG(info.st_mode)) {
                continue;
            }
        }

        // A name no FTP command can carry would stop every cycle at the server; it is left out here,
        // and so is every entry below a folder of such a name.
        QString full;
        if (kind == NameKind::Unsendable || !JoinName(folder.text, name, length, kind, full)) {
            result.undecodable.append(UndecodableName{
                folder.text, QByteArray(name, length), isFolder,
                kind == NameKind::Unsendable ? NameFault::ControlCharacter : NameFault::NotUtf8});
            continue;
        }
        if (isFolder)
            subfolders->push_back(PendingFolder{full + QLatin1Char('/'), folder.native % name % '/'});
        else
            AppendFile(snapshot, std::move(full), ModificationTime(info));
    }
    ::closedir(dir);
    return result;
}

#endif

PendingFolder MakePending(const QString& text, bool isStart)
{
#ifdef Q_OS_WIN
    return PendingFolder{text, isStart};
#else
    return PendingFolder{text, QFile::encodeName(text), isStart};
#endif
}

// Scans the folder and its subtree onto the end of snapshot. False only when the folder itself is
// the start folder and cannot be read; folders below it that fail go to result.unreadable.
bool ScanInto(FolderSnapshot& snapshot, PendingFolder top, bool excludeSubfolders, EventPump& pump,
              const BeforeListing& beforeListing, ScanResult& result)
{
    // The top of the stack is listed next; a folder's subfolders go on in listing order, so the
    // last-listed is entered first and its whole subtree comes before its siblings.
    std::vector<PendingFolder> pending{std::move(top)};
    std::vector<PendingFolder> subfolders;
    while (!pending.empty()) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        const qsizetype first = snapshot.size();
        if (beforeListing)
            beforeListing(folder.text);
        const ScanResult listed = ListFolder(folder, snapshot, excludeSubfolders ? nullptr : &subfolders);
        if (!listed.ok) {
            if (folder.isStart) {
                result = listed;
                return false;
            }
            // Nothing of a folder read halfway counts: its files and subfolders stay unknown.
            snapshot.FilePaths.resize(first);
            snapshot.FileTimes.resize(first);
            subfolders.clear();
            result.unreadable.append(FolderFailure{folder.text, listed.error});
        } else {
            result.undecodable.append(listed.undecodable);
        }
        snapshot.Folders.append(ScannedFolder{folder.text, first, snapshot.size() - first});
        // The listing is closed by now, so whatever runs here cannot disturb it.
        pump.processEvents();
        std::move(subfolders.begin(), subfolders.end(), std::back_inserter(pending));
        subfolders.clear();
    }
    return true;
}

bool IsDirectChild(const QString& folder, const QString& parent)
{
    return folder.size() > parent.size() && folder.startsWith(parent) &&
           folder.indexOf(QDir::separator(), parent.size()) == folder.size() - 1;
}

} // namespace

ScanResult scanFolderTree(FolderSnapshot& snapshot, const QString& startFolder, bool excludeSubfolders,
                          EventPump& pump, const BeforeListing& beforeListing)
{
    snapshot.clear();
    // An empty start folder would otherwise become the file system's root.
    if (startFolder.isEmpty())
        return Failure(startFolder, ENOENT);
    ScanResult result;
    if (!ScanInto(snapshot, MakePending(withTrailingSeparator(startFolder), true), excludeSubfolders, pump,
                  beforeListing, result))
        snapshot.clear();
    return result;
}

ScanResult RescanFolders(FolderSnapshot& snapshot, const QString& startFolder, const QStringList& dirty,
                         bool excludeSubfolders, EventPump& pump, QStringList& touched,
                         const BeforeListing& beforeListing)
{
    const QString start = withTrailingSeparator(startFolder);
    QStringList ordered = dirty;
    // Outer folders first: listing one again may replace the subtree holding the next.
    std::sort(ordered.begin(), ordered.end(),
              [](const QString& a, const QString& b) { return a.size() < b.size(); });
    ScanResult result;
    QSet<QString> scannedWhole;
    for (const QString& path : std::as_const(ordered)) {
        const qsizetype index = snapshot.folderIndex(path);
        if (index < 0 || scannedWhole.contains(path))
            continue;
        FolderSnapshot piece;
        std::vector<PendingFolder> subfolders;
        if (beforeListing)
            beforeListing(path);
        const ScanResult listed =
            ListFolder(MakePending(path, path == start), piece, excludeSubfolders ? nullptr : &subfolders);
        pump.processEvents();
        if (!listed.ok) {
            if (path == start) {
                snapshot.clear();
                return listed;
            }
            result.unreadable.append(FolderFailure{path, listed.error});
            continue;
        }
        piece.Folders.append(ScannedFolder{path, 0, piece.size()});
        touched.append(path);
        result.undecodable.append(listed.undecodable);

        QStringList before;
        for (qsizetype i = index + 1; i < snapshot.subtreeEnd(index); ++i) {
            if (IsDirectChild(snapshot.Folders.at(i).path, path))
                before.append(snapshot.Folders.at(i).path);
        }
        // Entered last-listed first, as the scan does.
        for (auto sub = subfolders.rbegin(); sub != subfolders.rend(); ++sub) {
            if (before.removeOne(sub->text)) {
                piece.append(snapshot.subtree(sub->text));
                continue;
            }
            FolderSnapshot fresh;
            ScanInto(fresh, std::move(*sub), excludeSubfolders, pump, beforeListing, result);
            for (const ScannedFolder& folder : std::as_const(fresh.Folders)) {
                touched.append(folder.path);
                scannedWhole.insert(folder.path);
            }
            piece.append(fresh);
        }
        // Subfolders gone: every folder of their subtrees lost its files.
        for (const QString& gone : std::as_const(before)) {
            const FolderSnapshot lost = snapshot.subtree(gone);
            for (const ScannedFolder& folder : lost.Folders)
                touched.append(folder.path);
        }
        snapshot.replaceSubtree(path, piece);
    }
    return result;
}

} // namespace ladewart
