#pragma once

#include <QImage>

// The laughing faces on the five sound buttons; they differ only in skin colour.
class FacePainter
{
public:
    static constexpr int Count = 5;

    static QImage face(int button); // button 1 to 5
    static QRgb skin(int button);
};
