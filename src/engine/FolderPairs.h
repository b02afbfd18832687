// Which parts of two scans a poll cycle compares: for every folder that may have changed, the
// positions of its own files in the previous and in the current scan. A path can only have a
// partner among the files of its own folder, so comparing folder by folder finds exactly what a
// comparison of the whole scans would.
#pragma once

#include "engine/FolderSnapshot.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ladewart {

struct FolderPair
{
    qsizetype previousBegin = 0;
    qsizetype previousEnd = 0;
    qsizetype currentBegin = 0;
    qsizetype currentEnd = 0;
};

enum class PairOrder
{
    Current,  // the upload phase works in the order of the current scan
    Previous, // the delete phase in the order of the previous one
};

// One pair per folder named in compared that the named scan holds, in the order it visited them. A
// folder only the other scan holds has nothing the walking phase could act on.
QList<FolderPair> PairFolders(const FolderSnapshot& previous, const FolderSnapshot& current,
                              const QSet<QString>& compared, PairOrder order);

// Every folder either scan holds, except those at or below one of the folders in left.
QSet<QString> AllFoldersBut(const FolderSnapshot& previous, const FolderSnapshot& current,
                            const QStringList& left);

} // namespace ladewart
