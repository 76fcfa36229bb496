#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// The frames of an animated GIF, composed onto the logical screen and ready
// to draw: pixels of a frame's key colour are fully transparent.
class GifMovie
{
public:
    // Replaces the current frames. A stream that cannot be decoded or
    // composed leaves the movie empty and returns false.
    bool load(const QByteArray &data);
    void clear();

    bool isEmpty() const { return m_frames.isEmpty(); }
    int frameCount() const { return int(m_frames.size()); }
    QSize size() const { return m_size; }
    QImage frame(int index) const { return m_frames.value(index).image; }
    int displayTime(int index) const { return m_frames.value(index).displayTime; }
    // Where the frame differs from the one before it (the last, for the first).
    QRect changedRect(int index) const { return m_frames.value(index).changed; }

    // Milliseconds a frame stays on screen for a delay in hundredths of a second.
    static int displayTimeForDelay(int delay);

private:
    struct Frame
    {
        QImage image;
        int displayTime = 0;
        QRect changed;
    };

    QList<Frame> m_frames;
    QSize m_size;
};
