// Which changed files travel, and in which mode. Both tests read the live settings.
#pragma once

#include <QString>

namespace ladewart {

class WatchSettings;

// True when path ends with an item of the text types (binary = false) or, failing that, of the
// binary types (binary = true). binary is left alone when nothing matches.
bool IsKnownFileType(const WatchSettings& settings, const QString& path, bool& binary);

// False when an ignore pattern occurs in the part of path below the watched folder, its leading
// separator included ("\" and "/" count alike); a path outside the watched folder counts whole.
bool IsNotIgnored(const WatchSettings& settings, const QString& path);

} // namespace ladewart
