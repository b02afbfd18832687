// Names as the transports treat them: which can be sent at all, and the temporary names files
// have on the server while they are being stored.
#pragma once

#include <QString>
#include <QStringView>

namespace ladewart {

// The name a file has on the server while it is being stored under a temporary name.
[[nodiscard]] QString temporaryName(const QString& remoteName);

// Whether a name is one of our temporary names: such files are never uploaded as they are.
[[nodiscard]] bool isTemporaryName(const QString& name);

// False for a folder or name with a control character: no command ever names it.
[[nodiscard]] bool isSendable(QStringView text);

} // namespace ladewart
