// Where the program keeps its files. One rule for all of them: beside the program when it runs
// from a build tree or a folder of its own; in the per-user data folder when it is installed
// (or its folder cannot be written).
#pragma once

#include <QString>

namespace ladewart {

// True when the program runs from an installed layout (bin/ next to share/ftp-ladewart/).
bool IsInstalled();

// Folder, with a trailing separator, for the log and the default definition file.
QString DataFolder();

// Folder, with a trailing separator, holding read-only resources (sound cues, help pages):
// the program's folder in a build tree, share/ftp-ladewart/ when installed.
QString ResourceFolder();

} // namespace ladewart
