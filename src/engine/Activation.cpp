#include "engine/Activation.h"

#include "engine/PollCycle.h"
#include "engine/StatusDisplay.h"
#include "engine/Ticker.h"
#include "engine/UserInterface.h"
#include "log/ActivityLog.h"
#include "settings/ChoiceLists.h"
#include "settings/WatchSettings.h"
#include "util/PathHelpers.h"
#include "util/TextHelpers.h"

#include <utility>

namespace ladewart {

Activation::Activation(WatchSettings& settings, UserInterface& ui, ActivityLog& log, Ticker& ticker,
                       PollCycle& cycle, StatusDisplay& status)
    : m_settings(settings), m_ui(ui), m_log(log), m_ticker(ticker), m_cycle(cycle), m_status(status)
{
    m_ticker.onTick = [this] { OnTick(); };
    m_cycle.onErrorStop = [this] { Stop(StopReason::FtpError); };
    m_switchConnection = QObject::connect(&m_settings, &WatchSettings::switchChanged,
                                          [this](Switch which, bool on) { SwitchChanged(which, on); });
}

Activation::~Activation()
{
    QObject::disconnect(m_switchConnection);
    m_cycle.onErrorStop = nullptr;
    m_ticker.stop();
    m_ticker.onTick = nullptr;
}

bool Activation::CanActivate() const
{
    return !m_settings.serverName().isEmpty() && FolderExists(m_settings.watchedFolder());
}

void Activation::SwitchChanged(Switch which, bool on)
{
    // Priming replaces the baseline a running cycle is walking, so it waits for that cycle.
    if (which == Switch::NoSubDir) {
        m_cycle.runWhenIdle([this] { SetWatchActive(true); });
    } else if (which == Switch::Watch) {
        if (on) {
            m_cycle.runWhenIdle([this] { Activate(); });
        } else {
            // Every stop, whoever made it, shows at once in icon, tip and status.
            m_ticker.stop();
            m_status.refresh();
            m_cycle.runWhenIdle([this] { m_cycle.CompactState(); });
            emit stopped(std::exchange(m_stopReason, StopReason::SwitchCleared));
        }
    }
}

void Activation::Stop(StopReason reason)
{
    if (!m_settings.watchActive())
        return;
    m_stopReason = reason;
    m_settings.setSwitch(Switch::Watch, false);
}

void Activation::Activate()
{
    // The switch may have been cleared again while a cycle held the activation back.
    if (!m_settings.watchActive())
        return;
    if (CanActivate()) {
        SetWatchActive(false);
        return;
    }
    Stop(StopReason::CannotActivate);
    m_ui.showMainWindow();
    m_ui.showMessage(
        MessageIcon::Information,
        decodeMessageEscapes(QStringLiteral("Vor einer Aktivierung müssen Sie zunächst \\n(a) Angaben über "
                                            "den FTP-Server machen und \\n(b) das zu überwachende lokale "
                                            "Verzeichnis festlegen.")));
}

void Activation::SetWatchActive(bool quiet)
{
    // The baseline scan lets events run. Disabled switches keep clicks out, but a definition file
    // loaded or a folder chosen meanwhile would re-prime under it and have its stale result win;
    // such requests wait until the activation is complete.
    m_cycle.holdRequestsDuring([this, quiet] {
        m_ui.setWatchControlsEnabled(false);
        m_ticker.stop();
        if (m_settings.watchActive()) {
            if (!quiet) {
                m_log.WriteLog(QStringLiteral("FTP-Ladewart aktiviert."));
                if (m_settings.tlsMode() == 0)
                    m_log.WriteLog(QStringLiteral("Hinweis: Die Verbindung zu ") + m_settings.serverName() +
                                   QStringLiteral(" ist unverschlüsselt; Passwort und Dateien gehen im "
                                                  "Klartext über das Netz."));
            }
            // A failed priming scan leaves no baseline; the due ticks then try again before any cycle.
            m_cycle.Prime();
            m_tickCounter = 0;
            m_ticker.start();
        } else if (!quiet) {
            m_log.WriteLog(QStringLiteral("FTP-Ladewart wieder DE-aktiviert."));
        }
        m_status.refresh();
        m_ui.setWatchControlsEnabled(true);
    });
}

void Activation::OnTick()
{
    m_tickCounter = m_tickCounter + 1 >= TickWrap ? 0 : m_tickCounter + 1;
    if (m_tickBusy)
        return;
    m_tickBusy = true;
    if (m_tickCounter % IntervalSecondsAt(m_settings.interval()) == 0)
        m_cycle.PollFileSystem();
    m_tickBusy = false;
}

} // namespace ladewart
