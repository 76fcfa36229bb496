#pragma once

#include <QImage>

// The program's 32 x 32 icon: a laughing face. Palette entry 0 is see-through.
class IconPainter
{
public:
    static QImage icon(); // indexed, 256 colours
};
