// Audible cues of the transfer job ("hit", "upl", "del", "err"). The player decides
// whether sounds are switched on; callers play unconditionally.
#pragma once

#include <QString>

namespace ladewart {

class SoundCues
{
public:
    virtual ~SoundCues() = default;
    virtual void PlaySoundCue(const QString& name) = 0;
};

// For front ends without audio.
class SilentSoundCues final : public SoundCues
{
public:
    void PlaySoundCue(const QString&) override {}
};

} // namespace ladewart
