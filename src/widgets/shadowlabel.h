#pragma once

#include <QColor>
#include <QWidget>

// One line of text with a one-pixel highlight shadow up and to the left,
// on an opaque box in the window colour that is sized to the text.
class ShadowLabel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int fontPixelSize READ fontPixelSize WRITE setFontPixelSize)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor RESET resetShadowColor)
    Q_PROPERTY(int shadowSize READ shadowSize WRITE setShadowSize)

public:
    explicit ShadowLabel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &text);

    // The text's size in pixels; a size not in pixels is read as the font's ascent.
    int fontPixelSize() const;
    void setFontPixelSize(int pixels);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    // Follows the desktop's button-highlight colour unless set.
    QColor shadowColor() const;
    void setShadowColor(const QColor &color);
    void resetShadowColor();

    int shadowSize() const { return m_shadowSize; }
    void setShadowSize(int size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont drawingFont() const;
    void fitToText();

    QString m_caption;
    QColor m_textColor = Qt::black;
    QColor m_shadowColor;
    int m_shadowSize = 1;
};
