#pragma once

#include <QColor>
#include <QLabel>

// A label whose plain text is drawn hard-edged, with a one-pixel highlight shadow up and to
// the left, on an opaque box in the window colour.
class ShadowLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    explicit ShadowLabel(QWidget *parent = nullptr);

    // The text's size in pixels; a size not in pixels is read as the font's ascent.
    int fontPixelSize() const;
    void setFontPixelSize(int pixels);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    // The desktop's button-highlight colour.
    QColor shadowColor() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool keepHardEdged();

    QColor m_textColor = Qt::black;
};
