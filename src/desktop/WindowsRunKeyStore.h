// Autostart entries on Windows: text values in the current user's Run key, named by and
// holding the definition file's path.
#pragma once

#include "settings/AutostartStore.h"

#ifdef Q_OS_WIN

namespace ladewart {

class WindowsRunKeyStore final : public AutostartStore
{
public:
    void AddAutostartEntry(const QString& name, const QString& command) override;
    void RemoveAutostartEntry(const QString& name) override;
    bool HasAutostartEntry(const QString& name) const override;
};

} // namespace ladewart

#endif
