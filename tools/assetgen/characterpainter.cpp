/*
 * Draws a character pixel by pixel, testing each pixel centre against ellipses and thick line
 * segments and writing a palette index, without smoothing. paint first derives positions from the
 * look and the pose, then picks a colour for the body part, and lets hands and face override it.
 * The canvas needs the table from palette(), since the index constants below mirror its order.
 * Pixels outside the figure stay untouched, so a figure painted later covers an earlier one.
 */
#include "characterpainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Three skin ramps of 12 fill entries 0 to 35, so Purple starts at 36. These indices must follow
// the order of the appends in palette().
constexpr int RampLength = 12;
constexpr int Purple = 36;   // 8 entries, darkest first
constexpr int DarkRed = 44;  // 6 entries
constexpr int Yellow = 50;   // 4 entries
constexpr int White = 54;
constexpr int Blush = 55;
constexpr int Tongue = 56;
constexpr int TongueLight = 57;
constexpr int Lilac = 58;

QRgb mix(QRgb a, QRgb b, double t)
{
    return qRgb(int(std::lround(qRed(a) + (qRed(b) - qRed(a)) * t)),
                int(std::lround(qGreen(a) + (qGreen(b) - qGreen(a)) * t)),
                int(std::lround(qBlue(a) + (qBlue(b) - qBlue(a)) * t)));
}

void addRamp(QList<QRgb> &colours, QRgb dark, QRgb middle, QRgb light, int count)
{
    // count must be at least 2, since count - 1 is a divisor. The middle colour sits at 55
    // percent: with 12 entries, entry 6 (t = 0.545) is almost pure middle and entry 7 already
    // leans to the light end.
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        colours.append(t < 0.55 ? mix(dark, middle, t / 0.55) : mix(middle, light, (t - 0.55) / 0.45));
    }
}

bool inEllipse(double px, double py, double cx, double cy, double rx, double ry)
{
    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    // Clamping the projection to 0..1 measures from the nearer end beyond the segment, which gives
    // strokes round caps. The end points must differ, or the squared length is zero.
    const double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

// Brightness of a lit sphere-like surface at (nx, ny), each -1..1.
double shade(double nx, double ny)
{
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
    // Light from the upper left and the front, as y grows downwards. Its length is close to 1, so
    // the dot product needs no scaling.
    const double lx = -0.45, ly = -0.55, lz = 0.70;
    const double lit = std::max(0.0, nx * lx + ny * ly + nz * lz);
    return std::clamp(0.18 + 0.82 * lit, 0.0, 1.0);
}

} // namespace

QList<QRgb> CharacterPainter::palette()
{
    QList<QRgb> colours;
    addRamp(colours, qRgb(150, 36, 104), qRgb(255, 118, 188), qRgb(255, 222, 240), RampLength);
    addRamp(colours, qRgb(158, 44, 78), qRgb(250, 128, 150), qRgb(255, 226, 228), RampLength);
    addRamp(colours, qRgb(128, 44, 128), qRgb(232, 126, 222), qRgb(252, 220, 252), RampLength);
    addRamp(colours, qRgb(44, 14, 58), qRgb(96, 40, 112), qRgb(170, 110, 190), 8);
    addRamp(colours, qRgb(74, 6, 20), qRgb(130, 20, 40), qRgb(196, 56, 76), 6);
    colours << qRgb(196, 140, 12) << qRgb(236, 192, 28) << qRgb(255, 226, 72) << qRgb(255, 246, 170);
    colours << qRgb(255, 255, 255);
    colours << qRgb(255, 150, 182) << qRgb(226, 84, 118) << qRgb(250, 140, 164) << qRgb(206, 176, 226);
    // The named colours end at entry 58; black fills 59 to 63, where FirstBlack and Background
    // point.
    while (colours.size() < 64)
        colours << qRgb(0, 0, 0);
    return colours;
}

CharacterPainter::CharacterPainter(const Look &look)
    : m_look(look)
{
}

void CharacterPainter::paint(QImage &canvas, const Pose &pose) const
{
    const double cx = m_look.x + pose.dx;
    // Squashing widens the body by half the fraction it loses in height: 0.2 turns 11 by 13 into
    // 12.1 by 10.4.
    const double rx = m_look.width * (1.0 + 0.5 * pose.squash);
    const double ry = m_look.height * (1.0 - pose.squash);
    const double feetY = 54.0;
    // The lower rim stays at 52 + dy whatever the height, so a squashed body sinks towards the
    // feet instead of floating.
    const double cy = feetY - 2.0 - ry + pose.dy;
    const int ramp = m_look.ramp * RampLength;
    const double fx = cx + pose.facing;

    // Feet follow dx through cx but not dy, so a hop of the body leaves them on the ground unless
    // the pose moves them.
    const double leftFootX = cx - 0.5 * rx + pose.leftFootX, leftFootY = feetY + pose.leftFootY;
    const double rightFootX = cx + 0.5 * rx + pose.rightFootX, rightFootY = feetY + pose.rightFootY;
    const double earY = cy - ry + 2.5;
    const double armY = cy + 0.25 * ry - pose.arms * 0.55 * ry;
    const double armX = rx + 0.5 - pose.arms * 1.0;
    const double armLength = 4.0;

    const double eyeY = cy - 0.2 * ry;
    const double mouthY = cy + 0.16 * ry;

    auto bodyHit = [&](double px, double py) { return inEllipse(px, py, cx, cy, rx, ry); };
    auto footHit = [&](double px, double py) {
        return inEllipse(px, py, leftFootX, leftFootY, 4.6, 2.6)
               || inEllipse(px, py, rightFootX, rightFootY, 4.6, 2.6);
    };
    auto earHit = [&](double px, double py) {
        return inEllipse(px, py, cx - 0.62 * rx, earY, 3.2, 3.4)
               || inEllipse(px, py, cx + 0.62 * rx, earY, 3.2, 3.4);
    };
    auto armHit = [&](double px, double py) {
        if (pose.holdingBelly)
            return false;
        // Raising the arms from 0 to 1 carries the tip from 2 below armY to 5 above it, while armY
        // itself climbs.
        const double tipY = armY - pose.arms * 3.0;
        return distanceToSegment(px, py, cx - armX + 1.0, armY + 1.5, cx - armX - 1.5 + pose.arms, tipY - armLength * pose.arms + 2.0) < 2.1
               || distanceToSegment(px, py, cx + armX - 1.0, armY + 1.5, cx + armX + 1.5 - pose.arms, tipY - armLength * pose.arms + 2.0) < 2.1;
    };
    auto silhouette = [&](double px, double py) {
        return bodyHit(px, py) || footHit(px, py) || earHit(px, py) || armHit(px, py);
    };

    const double mouthWidth = pose.mouth == Guffaw ? 7.5 : pose.mouth == Laughing ? 8.0 : 6.5;
    const double mouthDepth = pose.mouth == Guffaw ? 6.0 : pose.mouth == Laughing ? 7.5 : 6.5;
    auto mouthHit = [&](double px, double py) {
        // Cutting the ellipse at mouthY leaves its lower half, a mouth with a flat top.
        if (pose.mouth == Closed || py < mouthY)
            return false;
        return inEllipse(px, py, fx, mouthY, mouthWidth, mouthDepth);
    };

    // The box limits the work and clips to the canvas. Foot offsets do not widen it, so its
    // margins must cover whatever the poses use.
    const int left = int(std::floor(cx - rx - 6)), right = int(std::ceil(cx + rx + 6));
    const int top = int(std::floor(earY - 5)), bottom = int(std::ceil(feetY + 3));
    for (int y = std::max(0, top); y <= std::min(canvas.height() - 1, bottom); ++y) {
        for (int x = std::max(0, left); x <= std::min(canvas.width() - 1, right); ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (!silhouette(px, py))
                continue;
            // Testing the joined silhouette draws a one-pixel outline around the whole figure and
            // none where limbs meet the body.
            const bool edge = !silhouette(px - 1, py) || !silhouette(px + 1, py)
                              || !silhouette(px, py - 1) || !silhouette(px, py + 1);
            // The !bodyHit tests below put feet, arms and ears behind the body; where these
            // overlap one another, feet win, then arms.
            int entry;
            if (edge) {
                entry = Purple;
            } else if (footHit(px, py) && !bodyHit(px, py)) {
                entry = py < feetY - 1.0 ? Purple + 3 : Purple + 2;
                if (inEllipse(px, py, leftFootX - 1, leftFootY - 1, 2, 1)
                    || inEllipse(px, py, rightFootX - 1, rightFootY - 1, 2, 1))
                    entry = Purple + 5;
            } else if (armHit(px, py) && !bodyHit(px, py)) {
                entry = ramp + 6;
            } else if (earHit(px, py) && !bodyHit(px, py)) {
                const bool inner = inEllipse(px, py, cx - 0.62 * rx, earY + 0.5, 1.6, 1.8)
                                   || inEllipse(px, py, cx + 0.62 * rx, earY + 0.5, 1.6, 1.8);
                entry = inner ? Blush : ramp + 7;
            } else {
                const double level = shade((px - cx) / (rx + 1.0), (py - cy) / (ry + 1.0));
                // Full brightness gives int(1.0 * 12) = 12, one past the ramp, so it is clamped to
                // 11.
                entry = ramp + std::clamp(int(level * RampLength), 1, RampLength - 1);
                if (armHit(px, py) && !inEllipse(px, py, cx, cy, rx - 1.0, ry - 1.0))
                    entry = ramp + 5;
            }

            if (pose.holdingBelly && bodyHit(px, py) && !edge) {
                auto handHit = [&](double hx, double hy) {
                    return inEllipse(hx, hy, cx - 0.72 * rx, cy + 0.72 * ry, 3.0, 2.2)
                           || inEllipse(hx, hy, cx + 0.72 * rx, cy + 0.72 * ry, 3.0, 2.2);
                };
                if (handHit(px, py)) {
                    const bool handEdge = !handHit(px - 1, py) || !handHit(px + 1, py)
                                          || !handHit(px, py - 1) || !handHit(px, py + 1);
                    // Stored here because continue skips the face and the final setPixel, which
                    // keeps the hands on top.
                    canvas.setPixel(x, y, uint(handEdge ? Purple + 1 : ramp + 8));
                    continue;
                }
            }
            if (bodyHit(px, py) && !edge) {
                // Face.
                for (int side = -1; side <= 1; side += 2) {
                    const double ex = fx + side * 0.42 * rx;
                    if (inEllipse(px, py, ex + side * 1.6, mouthY - 0.5, 2.0, 1.2) && pose.mouth == Closed)
                        entry = Blush;
                    if (pose.eyes == Round) {
                        if (inEllipse(px, py, ex, eyeY, 2.1, 2.8)) {
                            entry = White;
                            if (inEllipse(px, py, ex + 0.6 + 0.3 * pose.facing, eyeY + 0.6, 1.1, 1.6))
                                entry = Purple;
                        }
                    } else if (pose.eyes == Squeezed) {
                        // Two strokes meet at the inner point, making > on the left and < on the
                        // right.
                        if (distanceToSegment(px, py, ex + side * 2.2, eyeY - 2.0, ex - side * 1.6, eyeY) < 0.72
                            || distanceToSegment(px, py, ex - side * 1.6, eyeY, ex + side * 2.2, eyeY + 1.8) < 0.72)
                            entry = Purple + 1;
                    } else {
                        if (distanceToSegment(px, py, ex - 2.2, eyeY + 0.8, ex, eyeY - 1.2) < 0.7
                            || distanceToSegment(px, py, ex, eyeY - 1.2, ex + 2.2, eyeY + 0.8) < 0.7)
                            entry = Purple + 1;
                    }
                }
                if (pose.mouth == Closed) {
                    const double d = px - fx;
                    // A parabola: 1.6 below mouthY in the middle and about 0.3 below at d = 3.6,
                    // so the corners turn up.
                    if (std::abs(d) <= 3.6 && std::abs(py - (mouthY + 1.6 - 0.1 * d * d)) < 0.7)
                        entry = DarkRed;
                } else if (mouthHit(px, py)) {
                    const bool mouthEdge = !mouthHit(px - 1, py) || !mouthHit(px + 1, py)
                                           || !mouthHit(px, py + 1) || !mouthHit(px, py - 1);
                    const double d = px - fx;
                    if (mouthEdge) {
                        entry = DarkRed;
                    } else if (py < mouthY + 3.5 && ((d > -3.0 && d < -1.0) || (d > 0.0 && d < 2.0))) {
                        // Two front teeth with a gap between them.
                        entry = (d < -2.0 || (d > 0 && d < 1.0)) ? Yellow + 3 : Yellow + 2;
                        // Each tooth is two pixels wide with its left half lighter; the lowest row
                        // drops to a darker yellow on both halves.
                        if (py > mouthY + 2.5)
                            entry = Yellow + 1;
                    } else if (inEllipse(px, py, fx + 0.5, mouthY + mouthDepth - 1.0, mouthWidth * 0.5, 2.4)) {
                        entry = inEllipse(px, py, fx - 0.5, mouthY + mouthDepth - 1.8, 1.6, 0.9) ? TongueLight : Tongue;
                    } else {
                        entry = py < mouthY + 3.0 ? DarkRed + 1 : DarkRed + 2;
                    }
                }
            }
            canvas.setPixel(x, y, uint(entry));
        }
    }
    Q_UNUSED(Lilac);
}
