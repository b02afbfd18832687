// The snapshot the last complete poll cycle transferred, as it is kept between runs so that changes
// made while the program was off can be found at the next start, and where it is kept.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QString>
#include <QStringList>

namespace ladewart {

struct TransferredState
{
    QString root; // the watched folder, ending with the separator
    bool excludeSubfolders = false;
    FolderSnapshot snapshot;
    QStringList heldDeletions; // still pending
};

// The folder below the data folder (DataFolder() in the programs) that holds the state files, with a
// trailing separator.
QString StateFolder(const QString& dataFolder);

// The state file of a definition file: named from its full path, so two definition files of the
// same name in different folders keep apart.
QString StateFileFor(const QString& definitionFile, const QString& stateFolder);

} // namespace ladewart
