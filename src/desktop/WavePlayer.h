// Plays a wave file by its path and returns at once; tests put a recorder in its place.
#pragma once

#include <QString>

namespace ladewart {

class WavePlayer
{
public:
    virtual ~WavePlayer() = default;

    // Failures (unreadable file, no audio device) are silent.
    virtual void playWave(const QString& file) = 0;
};

} // namespace ladewart
