#pragma once

#include <QByteArray>
#include <QImage>

// An icon file holding one 8-bit image. Pixels whose palette entry is fully
// transparent are masked out.
class IconWriter
{
public:
    static QByteArray iconFile(const QImage &image);
};
