// Lists every file below a start folder with its modification time, in the order the poll
// cycle relies on: a folder's files in listing order, then its subfolders last-listed first,
// each subtree whole.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QString>

namespace ladewart {

class EventPump;

struct ScanResult
{
    bool ok = true;
    QString failedPath; // the folder whose listing failed
    QString error;      // the system's reason, for the log and the status bar
};

// Replaces the snapshot's content. When a listing fails (start folder missing or unreadable,
// a subfolder that cannot be listed) the result says so and the snapshot is left empty, so a
// failed scan can never pass for a complete one. Entries that vanish or refuse access between
// listing and query are skipped, as are names holding "?". Links to folders are not entered.
ScanResult ScanDirExtSpecial(FolderSnapshot& snapshot, const QString& startFolder, bool excludeSubfolders,
                             EventPump& pump);

} // namespace ladewart
