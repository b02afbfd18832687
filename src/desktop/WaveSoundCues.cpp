#include "desktop/WaveSoundCues.h"

#include "desktop/WavePlayer.h"
#include "settings/WatchSettings.h"
#include "util/EventPump.h"

namespace ladewart {

WaveSoundCues::WaveSoundCues(const WatchSettings& settings, WavePlayer& player, EventPump& pump,
                             const QString& folder)
    : m_settings(settings), m_player(player), m_pump(pump), m_folder(folder)
{
}

QString WaveSoundCues::CueFile(const QString& name) const
{
    return m_folder + name + QStringLiteral(".WAV");
}

void WaveSoundCues::PlaySoundCue(const QString& name)
{
    if (!m_settings.playSounds())
        return;
    m_player.playWave(CueFile(name));
    m_pump.processEvents();
}

} // namespace ladewart
