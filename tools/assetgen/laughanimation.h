#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// The twelve frames of the three characters stepping, opening their mouths
// and shaking with laughter.
class LaughAnimation
{
public:
    struct Frame
    {
        QRect rect;   // where the frame lies on the 100 x 75 screen
        int delay;    // hundredths of a second
        QImage image; // rect.size(), indexed with palette()
    };

    static constexpr int Width = 100;
    static constexpr int Height = 75;
    static constexpr int Background = 63;

    static QList<QRgb> palette();
    static QList<Frame> frames();
};
