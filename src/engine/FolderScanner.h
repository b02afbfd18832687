// Lists every file below a start folder with its modification time, in the order the poll
// cycle relies on: a folder's files in listing order, then its subfolders last-listed first,
// each subtree whole.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QString>

#include <functional>

namespace ladewart {

class EventPump;

// Called with each folder just before it is listed (to watch it for changes from then on).
using BeforeListing = std::function<void(const QString& folder)>;

// A folder below the start folder that could not be read completely.
struct FolderFailure
{
    QString path; // ends with the separator
    QString error;
};

enum class NameFault
{
    NotUtf8,         // no decoded path could reach the entry again
    ControlCharacter // a line break, TAB or other control character, which no FTP command can carry
};

// An entry whose name cannot be sent: it is left out.
struct UndecodableName
{
    QString folder;  // ends with the separator
    QByteArray name; // as the system keeps it
    bool isFolder = false;
    NameFault fault = NameFault::NotUtf8;
};

struct ScanResult
{
    bool ok = true;     // false: the start folder itself could not be read
    QString failedPath; // the folder whose listing failed
    QString error;      // the system's reason, for the log and the status bar
    // Folders below the start folder that could not be read completely (a listing or an entry's
    // query refused, a path too long). They stand in the snapshot with none of their files.
    QList<FolderFailure> unreadable;
    // Entries left out of the folders listed in full (never from one that failed); a folder left out
    // is not entered.
    QList<UndecodableName> undecodable;
};

// Replaces the snapshot's content. When the start folder cannot be read (missing, unreadable, an
// entry refusing its query) the result says so and the snapshot is left empty, so a failed scan can
// never pass for a complete one. A folder below it that cannot be read completely is reported in
// unreadable and left without files; the rest of the tree is scanned. Entries that vanish between
// listing and query are skipped, as are links that lead nowhere. Links to
// folders are not entered.
ScanResult scanFolderTree(FolderSnapshot& snapshot, const QString& startFolder, bool excludeSubfolders,
                          EventPump& pump, const BeforeListing& beforeListing = {});

// Lists the folders named in dirty again and puts them in their places in snapshot (a scan of
// startFolder with the same setting), so that it becomes what a whole new scan would give,
// provided nothing changed elsewhere. New subfolders are scanned whole, vanished ones drop out.
// touched receives every folder whose files may differ from before. A dirty folder that cannot
// be read keeps its part of the snapshot and is reported in unreadable; the start folder failing
// fails the whole, as in a scan.
ScanResult RescanFolders(FolderSnapshot& snapshot, const QString& startFolder, const QStringList& dirty,
                         bool excludeSubfolders, EventPump& pump, QStringList& touched,
                         const BeforeListing& beforeListing = {});

} // namespace ladewart
