#include "facepainter.h"

namespace {

// '.' white, 'k' the button's see-through colour, 'S' skin, 'H' hair,
// 'h' hair highlight, 'n' hair shadow, 'd' eyes, nose and grin,
// 'o' outline of cheek and chin, 'm' inside of the mouth, 't' tongue.
const char *const Picture[16] = {
    "..HHHHHHHHHHH...",
    "HHHHhHHHHhHHHHo.",
    "HHhSSSSSSSSSSho.",
    "HHSSSSSSSSSSSSo.",
    "HHSSSdSSSSdSSSo.",
    "HHSkdSdSSdSdSSo.",
    "HHSSSSSSdSSSSSo.",
    "HHSSSSSddSSSSSo.",
    "HhSSSSSSSSSSSdo.",
    "HHSddddddddddSo.",
    "HhSSdmmmmmmmdSo.",
    "HHSSSdmmttmdSSo.",
    "HHSSSSdddddSSSo.",
    "HSSSSSSSSSSSSSo.",
    "nHoooooooooooo..",
    "k...............",
};

QRgb colourOf(char c, QRgb skin)
{
    switch (c) {
    case '.': return qRgb(255, 255, 255);
    case 'k': return qRgb(225, 207, 207);
    case 'S': return skin;
    case 'H': return qRgb(109, 25, 25);
    case 'h': return qRgb(133, 37, 33);
    case 'n': return qRgb(88, 19, 21);
    case 'd': return qRgb(51, 35, 35);
    case 'o': return qRgb(66, 45, 45);
    case 'm': return qRgb(128, 24, 32);
    case 't': return qRgb(214, 84, 96);
    }
    return qRgb(255, 0, 255);
}

} // namespace

QRgb FacePainter::skin(int button)
{
    static const QRgb skins[Count] = {
        qRgb(206, 249, 34), qRgb(219, 135, 205), qRgb(244, 145, 24),
        qRgb(148, 235, 239), qRgb(161, 242, 70),
    };
    return skins[(button - 1) % Count];
}

QImage FacePainter::face(int button)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, colourOf(Picture[y][x], skin(button)));
    return image;
}
