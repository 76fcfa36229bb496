#pragma once

#include <QImage>

// One of the three plump laughing characters, drawn into an indexed canvas
// whose palette comes from palette().
class CharacterPainter
{
public:
    enum Mouth { Closed, Open, Laughing, Guffaw };
    enum Eyes { Round, Squeezed, Happy };

    struct Look
    {
        double x = 50;        // middle of the body
        double width = 11;    // half width of the body
        double height = 13;   // half height of the body
        int ramp = 0;         // which of the three pinks
    };

    struct Pose
    {
        double dx = 0, dy = 0;      // body shift
        double leftFootX = 0, leftFootY = 0;
        double rightFootX = 0, rightFootY = 0;
        double facing = 0;          // face turned to the right (> 0) or left
        Mouth mouth = Closed;
        Eyes eyes = Round;
        double arms = 0;            // 0 hanging, 1 raised
        bool holdingBelly = false;  // hands on the belly instead
        double squash = 0;          // body flattened by this fraction
    };

    static constexpr int Background = 63;
    static constexpr int FirstBlack = 59;
    static QList<QRgb> palette(); // 64 entries

    explicit CharacterPainter(const Look &look);
    void paint(QImage &canvas, const Pose &pose) const;

private:
    Look m_look;
};
