// The snapshot the last complete poll cycle transferred, kept in a file per definition file between
// runs, so that changes made while the program was off can be found at the next start.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// Replaces the file as a whole or not at all. False when it could not be written.
bool SaveTransferredState(const QString& file, const TransferredState& state);

// Nothing when the file is missing, unreadable or damaged.
std::optional<TransferredState> LoadTransferredState(const QString& file);

} // namespace ladewart
