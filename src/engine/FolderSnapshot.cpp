/*
 * Looks up folders and files in the flat snapshot and splices whole subtrees in and out of it. A
 * folder's subtree folders follow it in Folders. Its own files and its subtree's files form one
 * run in the file lists, which ends where the first folder outside the subtree begins its files.
 * subtree cuts out such a run with offsets rebased to zero, and replaceSubtree and append put runs
 * back while adjusting the moved folders' firstFile.
 */
#include "engine/FolderSnapshot.h"

#include <QDir>

#include <algorithm>

namespace ladewart {

qsizetype FolderSnapshot::folderIndex(const QString& path) const
{
    for (qsizetype i = 0; i < Folders.size(); ++i) {
        if (Folders.at(i).path == path)
            return i;
    }
    return -1;
}

bool FolderSnapshot::contains(const QString& path) const
{
    // The folder part keeps its trailing separator, as folder paths do, so /a/b/c.txt looks up
    // /a/b/.
    const qsizetype index = folderIndex(path.left(path.lastIndexOf(QDir::separator()) + 1));
    if (index < 0)
        return false;
    const ScannedFolder& folder = Folders.at(index);
    for (qsizetype i = folder.firstFile; i < folder.firstFile + folder.fileCount; ++i) {
        if (FilePaths.at(i) == path)
            return true;
    }
    return false;
}

qsizetype FolderSnapshot::subtreeEnd(qsizetype index) const
{
    // Folder paths end with the separator, so a prefix is always a whole folder name.
    const QString& top = Folders.at(index).path;
    qsizetype end = index + 1;
    while (end < Folders.size() && Folders.at(end).path.startsWith(top))
        ++end;
    return end;
}

qsizetype FolderSnapshot::subtreeFileEnd(qsizetype index) const
{
    const qsizetype end = subtreeEnd(index);
    // The first folder after the subtree starts its files where this subtree's files stop; when
    // there is none, they run to the end.
    return end < Folders.size() ? Folders.at(end).firstFile : FilePaths.size();
}

FolderSnapshot FolderSnapshot::subtree(const QString& path) const
{
    FolderSnapshot piece;
    const qsizetype index = folderIndex(path);
    if (index < 0)
        return piece;
    const qsizetype first = Folders.at(index).firstFile;
    const qsizetype count = subtreeFileEnd(index) - first;
    piece.FilePaths = FilePaths.mid(first, count);
    piece.FileTimes = FileTimes.mid(first, count);
    piece.Folders = Folders.mid(index, subtreeEnd(index) - index);
    // Rebased so that the piece's first folder starts at file 0.
    for (ScannedFolder& folder : piece.Folders)
        folder.firstFile -= first;
    return piece;
}

void FolderSnapshot::replaceSubtree(const QString& path, const FolderSnapshot& piece)
{
    const qsizetype index = folderIndex(path);
    if (index < 0)
        return;
    const qsizetype folderEnd = subtreeEnd(index);
    const qsizetype first = Folders.at(index).firstFile;
    const qsizetype fileEnd = subtreeFileEnd(index);
    // How far every later folder's files move: an old subtree of 5 files replaced by a piece of 8
    // gives 3.
    const qsizetype shift = piece.size() - (fileEnd - first);

    FilePaths.remove(first, fileEnd - first);
    FileTimes.remove(first, fileEnd - first);
    // Blank slots of the piece's size are made here and filled by the copies below.
    FilePaths.insert(first, piece.size(), QString());
    FileTimes.insert(first, piece.size(), 0);
    std::copy(piece.FilePaths.cbegin(), piece.FilePaths.cend(), FilePaths.begin() + first);
    std::copy(piece.FileTimes.cbegin(), piece.FileTimes.cend(), FileTimes.begin() + first);

    Folders.remove(index, folderEnd - index);
    Folders.insert(index, piece.Folders.size(), ScannedFolder{});
    for (qsizetype i = 0; i < piece.Folders.size(); ++i) {
        Folders[index + i] = piece.Folders.at(i);
        // The piece's offsets start at 0, so they are moved to where its files now stand.
        Folders[index + i].firstFile += first;
    }
    for (qsizetype i = index + piece.Folders.size(); i < Folders.size(); ++i)
        Folders[i].firstFile += shift;
}

void FolderSnapshot::append(const FolderSnapshot& piece)
{
    const qsizetype first = size();
    FilePaths.append(piece.FilePaths);
    FileTimes.append(piece.FileTimes);
    for (ScannedFolder folder : piece.Folders) {
        folder.firstFile += first;
        Folders.append(folder);
    }
}

} // namespace ladewart
