#pragma once

// Process-wide player of the five embedded laugh clips.
class SoundPlayer
{
public:
    static SoundPlayer &instance();

    // Starts clip n (1..5) from its beginning, cutting any clip still playing. Returns at once.
    void play(int clip);
};
