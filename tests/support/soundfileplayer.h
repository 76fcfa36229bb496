#pragma once

#include "soundplayer.h"

// The sound player with clips of the test's own, read from files, and waits of its choosing.
// Like the program's player, it sets nothing up until start().
class SoundFilePlayer : public SoundPlayer
{
public:
    // clipPath: where clip n is found, "%1" standing for n.
    explicit SoundFilePlayer(const QString &clipPath, const SoundTimeouts &timeouts = {})
        : SoundPlayer(clipPath, timeouts)
    {
    }
};
