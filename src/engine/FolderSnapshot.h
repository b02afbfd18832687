// One scan of the watched folder: parallel lists of full paths and modification times.
#pragma once

#include <QList>
#include <QStringList>

namespace ladewart {

struct FolderSnapshot
{
    QStringList FilePaths;
    // Modification time of the file at the same position, in nanoseconds since the epoch.
    // Only ever compared for equality.
    QList<qint64> FileTimes;

    qsizetype size() const { return FilePaths.size(); }
    void clear()
    {
        FilePaths.clear();
        FileTimes.clear();
    }
};

} // namespace ladewart
