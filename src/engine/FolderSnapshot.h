// One scan of the watched folder: parallel lists of full paths and modification times, and where
// each folder's own files stand among them, so that a part of the tree can be listed again and
// put in its place without a scan of the whole.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ladewart {

// A folder of a scan, in the order the scan visited it. Its own files come first, then the files of
// its subtree; the folders of its subtree follow it in the list of folders.
struct ScannedFolder
{
    QString path; // ends with the separator
    qsizetype firstFile = 0;
    qsizetype fileCount = 0;
};

struct FolderSnapshot
{
    QStringList FilePaths;
    // Modification time of the file at the same position, in nanoseconds since the epoch.
    // Only ever compared for equality.
    QList<qint64> FileTimes;
    QList<ScannedFolder> Folders;

    qsizetype size() const { return FilePaths.size(); }
    void clear()
    {
        FilePaths.clear();
        FileTimes.clear();
        Folders.clear();
    }

    // Position of the folder in Folders, or -1.
    qsizetype folderIndex(const QString& path) const;
    // True when the file is among the files of its folder.
    bool contains(const QString& path) const;
    // One past the last folder of the subtree that starts at Folders[index].
    qsizetype subtreeEnd(qsizetype index) const;
    // One past the last file of that subtree.
    qsizetype subtreeFileEnd(qsizetype index) const;

    // The folder and everything below it, as a snapshot of its own; empty when it is not here.
    FolderSnapshot subtree(const QString& path) const;
    // Puts piece (a snapshot whose first folder is path) in place of the subtree of path.
    void replaceSubtree(const QString& path, const FolderSnapshot& piece);
    // Adds piece behind everything held so far.
    void append(const FolderSnapshot& piece);
};

} // namespace ladewart
