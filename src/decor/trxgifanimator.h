/*
 * Keeps a widget's animation state as Qt properties, so that it can be set by name through the
 * meta-object as well as by the setters. Each setter stores its value as given and requests no
 * repaint.
 */
#pragma once

#include <QWidget>

// The looping animation in the middle of the panel.
class TRxGIFAnimator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool animate READ animate WRITE setAnimate)
    Q_PROPERTY(int frameIndex READ frameIndex WRITE setFrameIndex)
    Q_PROPERTY(QString image READ image WRITE setImage)

public:
    explicit TRxGIFAnimator(QWidget *parent = nullptr);

    bool animate() const { return m_animate; }
    void setAnimate(bool on) { m_animate = on; }
    int frameIndex() const { return m_frameIndex; }
    void setFrameIndex(int index) { m_frameIndex = index; }
    QString image() const { return m_image; }
    void setImage(const QString &path) { m_image = path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_animate = false;
    int m_frameIndex = 0;
    QString m_image;
};
