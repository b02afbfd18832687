// Keeps the password out of core dumps and away from other processes of the same user, as password
// managers do: the process is marked not dumpable and its core size limit set to nothing.
#pragma once

namespace ladewart {

// True when both took effect (always true where there is nothing to do).
bool DisableCoreDumps();

} // namespace ladewart
