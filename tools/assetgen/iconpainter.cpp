/*
 * Draws a laughing face defined in a 32 by 32 coordinate space and renders it at the requested
 * size. entryAt decides a point's palette entry: clear outside the head, line on its rim, and
 * otherwise whatever headPixel finds. The plain icon() takes one sample per pixel and keeps the
 * indices; icon(size) averages 16 samples per pixel into colours with alpha. Shapes and line
 * widths are in design units, so they grow with the icon.
 */
#include "iconpainter.h"

#include <algorithm>
#include <cmath>

namespace {

enum Entry {
    Clear, Line, Skin, SkinShade, SkinLight, Hair, HairLight, Mouth, Tongue, Tooth, Blush, Tear,
    EntryCount
};

QList<QRgb> palette()
{
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    colours[Clear] = qRgba(0, 0, 0, 0);
    colours[Line] = qRgb(51, 35, 35);
    colours[Skin] = qRgb(250, 212, 60);
    colours[SkinShade] = qRgb(224, 164, 36);
    colours[SkinLight] = qRgb(255, 238, 150);
    colours[Hair] = qRgb(109, 25, 25);
    colours[HairLight] = qRgb(150, 46, 40);
    colours[Mouth] = qRgb(128, 24, 32);
    colours[Tongue] = qRgb(222, 92, 104);
    colours[Tooth] = qRgb(255, 255, 255);
    colours[Blush] = qRgb(246, 142, 96);
    colours[Tear] = qRgb(140, 200, 255);
    return colours;
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

bool inHead(double px, double py)
{
    const double dx = (px - 16.0) / 14.6, dy = (py - 17.0) / 14.4;
    return dx * dx + dy * dy <= 1.0;
}

// Wide open grin, its top edge a little crooked.
double mouthTop(double px) { return 20.0 - 1.6 * (px - 7.0) / 18.0; }
bool inMouth(double px, double py)
{
    // The slanted top edge runs from y = 20.0 at x = 7 to 18.4 at x = 25 and cuts off the upper
    // part of the ellipse.
    if (py < mouthTop(px))
        return false;
    const double dx = (px - 16.0) / 9.6, dy = (py - 20.0) / 8.4;
    return dx * dx + dy * dy <= 1.0;
}

// The first match wins, so the order of the tests is the layering: eyes lie over the mouth, hair
// over the cheeks, and plain skin is what remains.
int headPixel(double px, double py)
{
    // Squeezed-shut eyes: ">" and "<".
    if (distanceToSegment(px, py, 8.0, 10.5, 12.5, 13.5) < 0.8
        || distanceToSegment(px, py, 12.5, 13.5, 8.0, 16.0) < 0.8
        || distanceToSegment(px, py, 24.0, 10.5, 19.5, 13.5) < 0.8
        || distanceToSegment(px, py, 19.5, 13.5, 24.0, 16.0) < 0.8)
        return Line;
    if (std::hypot(px - 5.2, py - 16.2) < 1.3 || std::hypot(px - 26.8, py - 16.2) < 1.3)
        return Tear;
    if (inMouth(px, py)) {
        const bool edge = !inMouth(px - 1, py) || !inMouth(px + 1, py) || !inMouth(px, py - 1)
                          || !inMouth(px, py + 1);
        if (edge)
            return Line;
        if (py < mouthTop(px) + 3.0 && px > 9.0 && px < 23.0)
            return Tooth;
        const double tx = (px - 17.0) / 5.0, ty = (py - 27.0) / 2.6;
        if (tx * tx + ty * ty <= 1.0)
            return Tongue;
        return Mouth;
    }
    // Small nose.
    if ((py > 16.0 && py < 17.0 && px > 15.0 && px < 18.0) || (py > 15.0 && py < 16.0 && px > 16.0 && px < 17.0))
        return Line;
    // Hair: a fringe of tufts across the top of the head.
    const double fringe = 8.0 + ((int(px) / 3) % 2 ? 2.0 : 0.0) + (px < 6 ? 6.0 : 0.0);
    // The fringe alternates between y = 8 and 10 every 3 units, and hangs 6 lower at the left: x =
    // 4 gives 8 + 2 + 6 = 16.
    if (py < fringe)
        return std::hypot(px - 11.0, py - 5.0) < 3.0 ? HairLight : Hair;
    if (std::hypot(px - 6.8, py - 20.0) < 2.3 || std::hypot(px - 25.2, py - 20.0) < 2.3)
        return Blush;
    if (std::hypot(px - 9.0, py - 10.5) < 1.6)
        return SkinLight;
    // The head's ellipse moved 2 units up and left; points far out in it form a shadow crescent at
    // the lower right.
    const double dx = (px - 14.0) / 14.6, dy = (py - 15.0) / 14.4;
    if (dx * dx + dy * dy > 0.82)
        return SkinShade;
    return Skin;
}

int entryAt(double px, double py)
{
    if (!inHead(px, py))
        return Clear;
    const bool edge = !inHead(px - 1, py) || !inHead(px + 1, py) || !inHead(px, py - 1) || !inHead(px, py + 1);
    return edge ? Line : headPixel(px, py);
}

} // namespace

QImage IconPainter::icon()
{
    QImage image(32, 32, QImage::Format_Indexed8);
    image.setColorTable(palette());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, uint(entryAt(x + 0.5, y + 0.5)));
    return image;
}

QImage IconPainter::icon(int size)
{
    if (size == 32)
        return icon();

    constexpr int Samples = 4;
    const QList<QRgb> colours = palette();
    // Width of one sample in design units: 0.5 for a 16 px icon, 1/32 for 256 px.
    const double cell = 32.0 / (size * Samples);
    QImage image(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int alpha = 0, red = 0, green = 0, blue = 0;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const QRgb c = colours[entryAt(((x * Samples + sx) + 0.5) * cell,
                                                   ((y * Samples + sy) + 0.5) * cell)];
                    // Weighting by alpha keeps the black of clear samples out of the rim. With 8
                    // samples of red 250 and 8 clear ones, red averages to 250 and alpha to (2040
                    // + 8) / 16 = 128.
                    alpha += qAlpha(c);
                    red += qRed(c) * qAlpha(c);
                    green += qGreen(c) * qAlpha(c);
                    blue += qBlue(c) * qAlpha(c);
                }
            }
            // A fully clear pixel has alpha 0 and must skip the division.
            const auto average = [alpha](int sum) { return alpha ? (sum + alpha / 2) / alpha : 0; };
            image.setPixel(x, y, qRgba(average(red), average(green), average(blue),
                                       (alpha + Samples * Samples / 2) / (Samples * Samples)));
        }
    }
    return image;
}
