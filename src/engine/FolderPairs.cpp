/*
 * Builds an index of one scan's folders by path, then walks the other scan's folders in order,
 * keeping only those named in the compared set. Each kept folder yields the file ranges of that
 * folder in both scans.
 */
#include "engine/FolderPairs.h"

#include <QHash>

#include <algorithm>

namespace ladewart {

namespace {

// Path to position in Folders; if a path occurred twice, the later position would overwrite the
// earlier one.
QHash<QString, qsizetype> FolderPositions(const FolderSnapshot& snapshot)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(snapshot.Folders.size());
    for (qsizetype i = 0; i < snapshot.Folders.size(); ++i)
        positions.insert(snapshot.Folders.at(i).path, i);
    return positions;
}

} // namespace

QList<FolderPair> PairFolders(const FolderSnapshot& previous, const FolderSnapshot& current,
                              const QSet<QString>& compared, PairOrder order)
{
    const bool byCurrent = order == PairOrder::Current;
    const FolderSnapshot& walked = byCurrent ? current : previous;
    const FolderSnapshot& other = byCurrent ? previous : current;
    const QHash<QString, qsizetype> otherPositions = FolderPositions(other);

    QList<FolderPair> pairs;
    for (const ScannedFolder& folder : walked.Folders) {
        if (!compared.contains(folder.path))
            continue;
        const qsizetype index = otherPositions.value(folder.path, -1);
        // A folder the other scan lacks gets the empty range 0..0, so all files of the walked
        // folder are without partner.
        const qsizetype otherBegin = index >= 0 ? other.Folders.at(index).firstFile : 0;
        const qsizetype otherEnd = index >= 0 ? otherBegin + other.Folders.at(index).fileCount : 0;
        const qsizetype begin = folder.firstFile;
        const qsizetype end = begin + folder.fileCount;
        // The fields are always previous first, current second, whichever scan was walked.
        pairs.append(byCurrent ? FolderPair{otherBegin, otherEnd, begin, end}
                               : FolderPair{begin, end, otherBegin, otherEnd});
    }
    return pairs;
}

QSet<QString> AllFoldersBut(const FolderSnapshot& previous, const FolderSnapshot& current,
                            const QStringList& left)
{
    QSet<QString> all;
    // Both scans are read, so folders that appeared or vanished are included; the set drops
    // duplicates.
    for (const FolderSnapshot* snapshot : {&previous, &current}) {
        for (const ScannedFolder& folder : snapshot->Folders) {
            // A plain prefix test: "/w/a/" in left excludes "/w/a/" and "/w/a/b/", but not
            // "/w/ab/" since the separator ends it.
            const bool isLeft = std::any_of(left.cbegin(), left.cend(),
                                            [&](const QString& top) { return folder.path.startsWith(top); });
            if (!isLeft)
                all.insert(folder.path);
        }
    }
    return all;
}

} // namespace ladewart
