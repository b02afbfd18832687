// Which changed files travel, and in which mode. Both tests read the live settings.
#pragma once

#include "engine/TransferMode.h"

#include <QString>

#include <optional>

namespace ladewart {

class WatchSettings;

// The mode the file travels in: Ascii when path ends with an item of the text types, failing that
// Binary for an item of the binary types; nothing when it ends with neither.
[[nodiscard]] std::optional<TransferMode> IsKnownFileType(const WatchSettings& settings, const QString& path);

// True when an ignore pattern occurs in the part of path below the watched folder, its leading
// separator included ("\" and "/" count alike); a path outside the watched folder counts whole.
[[nodiscard]] bool isIgnored(const WatchSettings& settings, const QString& path);

} // namespace ladewart
