// Files named by a setting or the command line, and the program's own files: opened without ever
// waiting (a FIFO or a device in their place must not hold the program beyond a stop request),
// and made readable by their owner only, since they tell what the user keeps where.
#pragma once

#include <QFile>
#include <QString>

namespace ladewart {

enum class FileKind
{
    Any,        // a FIFO or a device too (a log written to /dev/stderr); writes never wait for a reader
    Regular,    // only a regular file, also when reached through a link
    OwnRegular, // only a regular file, never through a link: a file the program keeps for itself
};

// Opens file in mode, refusing what is not of kind. A file made here is for its owner only
// (read and write). False, with the file closed, when it cannot be opened or is of another kind.
[[nodiscard]] bool openWithoutWaiting(QFile& file, QIODevice::OpenMode mode, FileKind kind);

// Makes the folder and what is missing above it; the folder itself, when made here, is for its
// owner only. True when the folder exists afterwards.
[[nodiscard]] bool makePrivateFolder(const QString& path);

} // namespace ladewart
