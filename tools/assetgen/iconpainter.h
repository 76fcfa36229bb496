#pragma once

#include <QImage>

// The program's icon: a laughing face, drawn on a 32 x 32 grid.
class IconPainter
{
public:
    // The program's own icon, one grid cell a pixel: indexed, 256 colours,
    // palette entry 0 see-through.
    static QImage icon();
    // The icon at any size for the desktop's icon theme: at 32 px the program's own
    // icon, at other sizes each pixel is the average of 4 x 4 points of the grid.
    static QImage icon(int size);
};
