#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

#include <memory>

// The frames of an animated GIF, composed onto the logical screen and ready
// to draw: pixels of a frame's key colour are fully transparent.
class GifMovie
{
public:
    GifMovie();
    ~GifMovie();

    // Replaces the current frames with a stream's, of which only the first is decoded and
    // composed: the stream's structure is read in full, so the frame count, size and display
    // times are known at once and a stream cut short is refused; the other frames wait for
    // composeThrough(), which decodes them from what was read here without reading the stream
    // again. A stream that cannot be decoded leaves the movie empty and returns false.
    bool loadFirstFrame(const QByteArray &data);
    // Composes the frames loadFirstFrame() left, up to and including index; false, leaving the
    // movie empty, if they cannot be.
    bool composeThrough(int index);
    void clear();

    bool isEmpty() const { return m_frames.isEmpty(); }
    int frameCount() const { return int(m_frames.size()); }
    QSize size() const { return m_size; }
    // Null for a frame not composed yet.
    QImage frame(int index) const { return m_frames.value(index).image; }
    int displayTime(int index) const { return m_frames.value(index).displayTime; }
    // Where the frame differs from the one before it (the last, for the
    // first); known once every frame is composed.
    QRect changedRect(int index) const { return m_frames.value(index).changed; }

    // Milliseconds a frame stays on screen for a delay in hundredths of a second.
    static int displayTimeForDelay(int delay);

private:
    struct Rest;
    bool composeNext();

    struct Frame
    {
        QImage image;
        int displayTime = 0;
        QRect changed;
    };

    QList<Frame> m_frames;
    QSize m_size;
    std::unique_ptr<Rest> m_rest;
};
