// The autostart store of the system the program runs on.
#pragma once

#include "settings/AutostartStore.h"

#include <memory>

namespace ladewart {

// The Run key on Windows, the XDG autostart folder elsewhere.
std::unique_ptr<AutostartStore> PlatformAutostartStore();

} // namespace ladewart
