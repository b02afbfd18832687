// The transfer job's sound cues: the wave file named after the cue, played while sounds are on.
#pragma once

#include "engine/SoundCues.h"

#include <QString>

namespace ladewart {

class EventPump;
class WatchSettings;
class WavePlayer;

class WaveSoundCues final : public SoundCues
{
    Q_DISABLE_COPY_MOVE(WaveSoundCues)

public:
    // folder: where the cue files lie, with a trailing separator (the resource folder).
    WaveSoundCues(const WatchSettings& settings, WavePlayer& player, EventPump& pump, const QString& folder);

    // folder + name + ".WAV"; the name is used as it is.
    QString CueFile(const QString& name) const;

    // Nothing at all while sounds are off; else plays the cue file (when there is one) and lets
    // waiting events run once.
    void PlaySoundCue(const QString& name) override;

private:
    const WatchSettings& m_settings;
    WavePlayer& m_player;
    EventPump& m_pump;
    QString m_folder;
};

} // namespace ladewart
