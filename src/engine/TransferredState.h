// The snapshot the last complete poll cycle transferred, as it is kept between runs so that changes
// made while the program was off can be found at the next start, and where it is kept.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <limits>

namespace ladewart {

enum class Owed : quint8
{
    Upload = 1,
    Deletion = 2
};

// A file time no file has: the time of a server's copy that is not known.
constexpr qint64 UnknownTime = std::numeric_limits<qint64>::min();

// A transfer still owed for one local file: it failed, or its cycle ended before it. Kept until it
// is done, across stops, restarts and crashes.
struct PendingTransfer
{
    Owed what = Owed::Upload;
    int failures = 0; // failed attempts in a row; they set the pause before the next
    // The server holds a copy under the file's name: an earlier version, or the file a deletion is
    // owed for. An upload that never got through leaves nothing to delete when its file vanishes.
    bool onServer = false;
    // The time of that copy's local version when it is known (a deletion that failed), else UnknownTime.
    qint64 serverTime = UnknownTime;

    bool operator==(const PendingTransfer&) const = default;
};

// By local path.
using PendingTransfers = QHash<QString, PendingTransfer>;

struct TransferredState
{
    QString root; // the watched folder, ending with the separator
    bool excludeSubfolders = false;
    FolderSnapshot snapshot;
    QStringList heldDeletions; // held as a mass deletion until a person confirms them
    PendingTransfers pending;
};

// The folder below the data folder (DataFolder() in the programs) that holds the state files, with a
// trailing separator.
QString StateFolder(const QString& dataFolder);

// The state file of a definition file: named from its full path, so two definition files of the
// same name in different folders keep apart.
QString StateFileFor(const QString& definitionFile, const QString& stateFolder);

} // namespace ladewart
