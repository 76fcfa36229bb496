#ifndef GIFWRITER_H
#define GIFWRITER_H

#include "laughanimation.h"

#include <QByteArray>
#include <QString>

// A looping GIF89a stream: one 64-colour global palette, every frame
// interlaced, restored to the background after showing, and see-through
// where it uses the transparent entry's colour.
class GifWriter
{
public:
    struct Settings
    {
        int width = 0;
        int height = 0;
        int background = 0;   // also the transparent entry
        QList<QRgb> palette;  // 64 entries
    };

    static QByteArray gifFile(const Settings &settings, const QList<LaughAnimation::Frame> &frames,
                              QString *error);
};

#endif
