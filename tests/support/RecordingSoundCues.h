// SoundCues for engine tests: remembers the cues in the order they were played.
#pragma once

#include "engine/SoundCues.h"

#include <QStringList>

namespace ladewart::test {

class RecordingSoundCues final : public SoundCues
{
public:
    void PlaySoundCue(const QString& name) override { cues.append(name); }

    QStringList cues;
};

} // namespace ladewart::test
