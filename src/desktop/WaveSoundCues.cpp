/*
 * Plays a named cue from the sound folder when the settings allow sounds, then lets pending events
 * run.
 */
#include "desktop/WaveSoundCues.h"

#include "desktop/WavePlayer.h"
#include "settings/WatchSettings.h"
#include "util/EventPump.h"

#include <QFileInfo>

namespace ladewart {

WaveSoundCues::WaveSoundCues(const WatchSettings& settings, WavePlayer& player, EventPump& pump,
                             const QString& folder)
    : m_settings(settings), m_player(player), m_pump(pump), m_folder(folder)
{
}

QString WaveSoundCues::CueFile(const QString& name) const
{
    // The name and ".WAV" are appended directly, so the folder must end with a separator.
    return m_folder + name + QStringLiteral(".WAV");
}

void WaveSoundCues::PlaySoundCue(const QString& name)
{
    if (!m_settings.playSounds())
        return;
    // A missing cue is not even handed to the audio system.
    const QString file = CueFile(name);
    if (QFileInfo(file).isFile())
        m_player.playWave(file);
    // Events are pumped even when the cue file is missing, but not when sounds are off.
    m_pump.processEvents();
}

} // namespace ladewart
