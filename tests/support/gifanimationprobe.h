#pragma once

#include "gifanimation.h"

// Where the animation stands, read from inside it: the frame it shows and how long that frame
// stays up.
struct GifAnimationProbe
{
    // Zero-based index of the frame shown.
    static int frameIndex(const GifAnimation &animation) { return animation.m_frameIndex; }
    // The display time, in milliseconds, of the frame shown.
    static int period(const GifAnimation &animation) { return animation.m_period; }
};
