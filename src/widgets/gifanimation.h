#pragma once

#include "gifmovie.h"

#include <QTimer>
#include <QWidget>

// The looping animation in the middle of the panel. Each frame is drawn at
// the top-left corner, unscaled, with its key-colour pixels see-through.
class GifAnimation : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animate READ animate WRITE setAnimate)
    Q_PROPERTY(int frameIndex READ frameIndex WRITE setFrameIndex)
    Q_PROPERTY(QString image READ image WRITE setImage)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit GifAnimation(QWidget *parent = nullptr);

    bool animate() const { return m_animate; }
    void setAnimate(bool on);

    // Zero-based index of the frame shown. Given while there is no picture (a form gives it
    // before the picture), it is kept and the next picture starts at that frame, or at its first
    // if it has no such frame; given with a picture, an index outside its frames is ignored.
    // Negative indices are always ignored.
    int frameIndex() const { return m_frameIndex; }
    void setFrameIndex(int index);

    // Path of the GIF stream; a stream that cannot be read shows nothing.
    QString image() const { return m_image; }
    void setImage(const QString &path);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    int frameCount() const { return m_movie.frameCount(); }
    QSize pictureSize() const { return m_movie.size(); }
    int period() const { return m_period; }

public slots:
    // Shows the next frame at once and waits the new frame's display time.
    void advance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clockExpired();
    bool canAdvance() const;
    bool composeThrough(int index);
    void fitToPicture();

    GifMovie m_movie;
    QTimer m_clock;
    QString m_image;
    QRect m_settledGeometry;
    int m_frameIndex = 0;
    int m_period = 1000;
    bool m_animate = false;
    bool m_autoSize = true;
};
