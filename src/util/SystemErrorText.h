// The text of a system error number for the user: German for the common causes, the system's own
// text for the rest.
#pragma once

#include <QString>

namespace ladewart {

QString SystemErrorText(int error);

} // namespace ladewart
