#pragma once

#include <QImage>

// The exit button's strip: a red arrow and its disabled, embossed copy.
class ArrowPainter
{
public:
    static QImage strip(); // 32 x 16, indexed, 16 colours
};
