#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// Where two pictures of the same place differ: how many pixels, and the first that lies
// outside the rectangle where a change is allowed (empty if none does).
struct ChangedPixels
{
    int count = 0;
    QString outside;

    static ChangedPixels between(const QImage &before, const QImage &after, const QRect &allowed);
};
