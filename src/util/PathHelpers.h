// Path and existence helpers. Local paths are native: the separator these helpers
// add and split at is the platform's own ("/" here, "\" on Windows).
#pragma once

#include <QString>

namespace ladewart {

// The separator of local paths on this platform.
QChar NativeSeparator();

// folder = up to and including the last separator (left untouched when there is none), name = the rest.
void SplitPath(const QString& path, QString& folder, QString& name);

// path followed by the native separator unless it already ends with one; "" gives the separator alone.
QString withTrailingSeparator(const QString& path);

// The folder holding the program's executable, with a trailing separator.
QString AppFolder();

enum class SlashDirection
{
    ToLocal = 0,
    ToRemote = 1
};

// ToLocal: every "/" becomes the native separator. ToRemote: every "\" (and native separator) becomes "/".
// Any other direction leaves the path unchanged.
QString ConvertSlashes(const QString& path, int direction);

// True when path (wildcards allowed in its last component) names at least one ordinary file.
bool FileExists(const QString& path);

enum class FilePresence
{
    Present,   // an ordinary file
    Missing,   // nothing there, or no ordinary file (a folder, a pipe; on Windows a hidden or system file)
    Unreadable // the system cannot tell (a path too long, no right to look): the file may well be there
};

struct LocalFileState
{
    FilePresence presence = FilePresence::Missing;
    int error = 0; // the system's reason when Unreadable
};

// Whether path names an ordinary file now, taken as it is: "*" and "?" are characters of the name.
[[nodiscard]] LocalFileState localFileState(const QString& path);

// True for an existing folder, false for a file, a missing path or the empty text.
bool FolderExists(const QString& path);

} // namespace ladewart
