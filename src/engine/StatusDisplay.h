// Shows whether monitoring is on, or a transfer is talking to the server, in the window icon and tray tip.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ladewart {

class DefinitionFiles;
class UserInterface;
class WatchSettings;

class StatusDisplay
{
    Q_DISABLE_COPY_MOVE(StatusDisplay)

public:
    StatusDisplay(const WatchSettings& settings, const DefinitionFiles& definitions, UserInterface& ui);

    // mode 1, 2 or 3; -1 derives 2 (on) or 3 (off) from the monitoring switch.
    void UpdateStatus(int mode);

    // "- greift auf den Server zu", "- aktiv", "- gestoppt" for 1, 2, 3.
    static QString StatusText(int mode);

private:
    const WatchSettings& m_settings;
    const DefinitionFiles& m_definitions;
    UserInterface& m_ui;
};

} // namespace ladewart
