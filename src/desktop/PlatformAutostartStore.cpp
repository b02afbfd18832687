/*
 * Picks the autostart store at compile time for the running platform; the caller owns the result.
 */
#include "desktop/PlatformAutostartStore.h"

#include "desktop/WindowsRunKeyStore.h"
#include "desktop/XdgAutostartStore.h"

namespace ladewart {

std::unique_ptr<AutostartStore> PlatformAutostartStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsRunKeyStore>();
#else
    return std::make_unique<XdgAutostartStore>();
#endif
}

} // namespace ladewart
