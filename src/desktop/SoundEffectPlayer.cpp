/*
 * Plays wave files through a cache of QSoundEffect objects, one per path, each created the first
 * time its path is played.
 */
#include "desktop/SoundEffectPlayer.h"

#include <QSoundEffect>
#include <QUrl>

namespace ladewart {

SoundEffectPlayer::SoundEffectPlayer() = default;

SoundEffectPlayer::~SoundEffectPlayer() = default;

void SoundEffectPlayer::playWave(const QString& file)
{
    // operator[] inserts an empty pointer for a new path, which is then filled in place.
    std::shared_ptr<QSoundEffect>& effect = m_effects[file];
    if (!effect) {
        effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(file));
    }
    effect->play();
}

} // namespace ladewart
