/*
 * Builds the laugh animation from a table of scenes, each giving a screen rectangle, a delay and
 * one pose for each of the three characters. frames() draws every scene on a fresh full-size
 * screen, using three fixed looks, and cuts out the scene's rectangle. The poses come from small
 * helpers that start from a default pose and change a few fields.
 */
#include "laughanimation.h"

#include "characterpainter.h"

namespace {

using Pose = CharacterPainter::Pose;

// One frame before drawing. poses[i] belongs to looks[i] in frames(), from left to right, and the
// shift moves all three characters together.
struct Scene
{
    QRect rect;
    int delay;
    Pose poses[3];
    int shiftX = 0, shiftY = 0;
};

Pose standing(double facing = 0)
{
    Pose pose;
    pose.facing = facing;
    return pose;
}

Pose opened(CharacterPainter::Eyes eyes = CharacterPainter::Round)
{
    Pose pose;
    pose.mouth = CharacterPainter::Open;
    pose.eyes = eyes;
    return pose;
}

// The two extremes of the shaking: wide holds the belly, the other raises the arms value and
// squashes the body a little.
Pose laughing(bool wide)
{
    Pose pose;
    pose.mouth = wide ? CharacterPainter::Laughing : CharacterPainter::Guffaw;
    pose.eyes = CharacterPainter::Squeezed;
    pose.holdingBelly = wide;
    pose.arms = wide ? 0.0 : 0.35;
    pose.squash = wide ? 0.0 : 0.04;
    return pose;
}

QList<Scene> scenes()
{
    // left and up start one pixel further out than middle, so that they still cover figures
    // shifted by one pixel: middle begins at row 19, the other two at row 18.
    const QRect whole(0, 0, 100, 75), middle(4, 19, 93, 38), left(3, 18, 94, 39), up(4, 18, 94, 39);
    QList<Scene> list;

    Scene s1{whole, 11, {standing(1.5), standing(1.5), standing(1.5)}};
    s1.poses[2].rightFootY = -3;
    s1.poses[2].rightFootX = 1;
    s1.poses[2].dy = -1;
    list << s1;

    Scene s2{middle, 11, {standing(1.5), standing(1.5), standing(1.5)}};
    s2.poses[0].dx = 1;
    s2.poses[0].leftFootY = -2;
    s2.poses[1].dy = -1;
    s2.poses[1].rightFootX = 1;
    s2.poses[2].dx = 1;
    s2.poses[2].dy = -1;
    s2.poses[2].rightFootX = 3;
    s2.poses[2].rightFootY = -2;
    list << s2;

    Scene s3{middle, 11, {standing(1.0), standing(1.0), standing(1.0)}};
    s3.poses[0].dx = 1;
    s3.poses[0].leftFootX = 1;
    s3.poses[1].rightFootX = 1;
    s3.poses[2].dx = 1;
    s3.poses[2].rightFootX = 3;
    s3.poses[2].leftFootY = -1;
    list << s3;

    list << Scene{middle, 11, {standing(), standing(), standing()}};
    list << Scene{middle, 25, {standing(), opened(), standing()}};
    list << Scene{middle, 25, {opened(), opened(), standing()}};
    list << Scene{middle, 25, {opened(), opened(), opened()}};

    Scene s8{left, 11, {laughing(true), laughing(true), laughing(true)}, -1, -1};
    Scene s9{up, 11, {laughing(false), laughing(false), laughing(false)}, 0, -1};
    // Alternating the two scenes makes the shake, since their shifts and poses differ.
    list << s8 << s9 << s8 << s9;

    Scene s12{middle, 11, {standing(), standing(), standing()}};
    for (Pose &pose : s12.poses)
        pose.eyes = CharacterPainter::Happy;
    list << s12;
    return list;
}

} // namespace

QList<QRgb> LaughAnimation::palette()
{
    return CharacterPainter::palette();
}

QList<LaughAnimation::Frame> LaughAnimation::frames()
{
    CharacterPainter::Look looks[3];
    looks[0].x = 19;
    looks[0].width = 11;
    looks[0].height = 12.5;
    looks[0].ramp = 1;
    looks[1].x = 50;
    looks[1].width = 12.5;
    looks[1].height = 14;
    looks[1].ramp = 0;
    looks[2].x = 81;
    looks[2].width = 11;
    looks[2].height = 13;
    looks[2].ramp = 2;

    QList<Frame> frames;
    for (const Scene &scene : scenes()) {
        QImage screen(Width, Height, QImage::Format_Indexed8);
        screen.setColorTable(palette());
        screen.fill(Background);
        for (int i = 0; i < 3; ++i) {
            CharacterPainter::Pose pose = scene.poses[i];
            // Added to the copied pose, so an offset the scene gave one character is kept.
            pose.dx += scene.shiftX;
            pose.dy += scene.shiftY;
            CharacterPainter(looks[i]).paint(screen, pose);
        }
        // Only the rectangle is kept: whatever is painted outside it is lost, so a scene with
        // larger movements needs a larger rectangle.
        frames << Frame{scene.rect, scene.delay, screen.copy(scene.rect)};
    }
    return frames;
}
