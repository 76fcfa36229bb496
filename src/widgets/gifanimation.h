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
    Q_PROPERTY(QString image READ image WRITE setImage)

public:
    explicit GifAnimation(QWidget *parent = nullptr);

    bool animate() const { return m_animate; }
    void setAnimate(bool on);

    // Path of the GIF stream, shown from its first frame; a stream that cannot be read shows
    // nothing. Bounds given after it is loaded take the picture's size.
    QString image() const { return m_image; }
    void setImage(const QString &path);

    int frameCount() const { return m_movie.frameCount(); }

public slots:
    // Shows the next frame at once and waits the new frame's display time.
    void advance();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend struct GifAnimationProbe;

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
};
