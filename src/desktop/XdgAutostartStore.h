// Autostart entries of the Linux desktops: one .desktop file per definition file in the XDG
// autostart folder, starting this program with that file.
#pragma once

#include "settings/AutostartStore.h"

#include <QString>

namespace ladewart {

class XdgAutostartStore final : public AutostartStore
{
    Q_DISABLE_COPY_MOVE(XdgAutostartStore)

public:
    // The user's autostart folder; entries start the running program.
    XdgAutostartStore();
    // folder: where the entries live; program: the executable an entry starts.
    XdgAutostartStore(const QString& folder, const QString& program);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the variable is unset.
    static QString DefaultFolder();

    // The entry file of a name: a plain word keeps its name ("FTP-Ladewart" gives
    // FTP-Ladewart.desktop); anything else, such as a path, is named by a hash of it.
    QString EntryFile(const QString& name) const;

    // The entry runs the program with command as its one argument and records name in it.
    void AddAutostartEntry(const QString& name, const QString& command) override;
    void RemoveAutostartEntry(const QString& name) override;
    // True only for an entry file that records exactly this name.
    bool HasAutostartEntry(const QString& name) const override;

    // The key of an entry file that holds the name the entry was registered under.
    static QString NameKey();

private:
    QString m_folder;
    QString m_program;
};

} // namespace ladewart
