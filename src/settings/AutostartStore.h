// Where autostart entries live: one entry per definition file, named by its full path.
// The desktop program provides the real store (Run key on Windows, XDG autostart on Linux).
#pragma once

#include <QString>

namespace ladewart {

class AutostartStore
{
public:
    virtual ~AutostartStore() = default;

    // Failures are silent: a store that cannot be written keeps what it had.
    virtual void AddAutostartEntry(const QString& name, const QString& command) = 0;
    virtual void RemoveAutostartEntry(const QString& name) = 0;
    virtual bool HasAutostartEntry(const QString& name) const = 0;
};

// For front ends that never touch autostart entries (the headless watcher).
class NoAutostartStore final : public AutostartStore
{
public:
    void AddAutostartEntry(const QString&, const QString&) override {}
    void RemoveAutostartEntry(const QString&) override {}
    bool HasAutostartEntry(const QString&) const override { return false; }
};

} // namespace ladewart
