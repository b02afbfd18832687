// The real wave player on Qt Multimedia.
#pragma once

#include "desktop/WavePlayer.h"

#include <QHash>
#include <QString>

#include <memory>

class QSoundEffect;

namespace ladewart {

class SoundEffectPlayer final : public WavePlayer
{
    Q_DISABLE_COPY_MOVE(SoundEffectPlayer)

public:
    SoundEffectPlayer();
    ~SoundEffectPlayer() override;

    // Plays without waiting for the end. Each file keeps a player of its own, so a cue does not
    // cut off the one before.
    void playWave(const QString& file) override;

private:
    // Created on the first cue only: a program with sounds off never touches the audio system.
    QHash<QString, std::shared_ptr<QSoundEffect>> m_effects;
};

} // namespace ladewart
