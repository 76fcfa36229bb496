#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>

// A small push button showing a picture: a fixed two-pixel bevel in the palette's colours (not
// the desktop style's push button), raised, or sunk with the picture one pixel down and right
// while it is down. The picture file (BMP) may hold several images side by side; the first is
// shown, with every pixel of its bottom-left pixel's colour see-through.
//
// It takes the keyboard focus from Tab and Shift+Tab only, never from a click; Space and Return
// press it. The focus is marked by a dotted line just inside the frame once the window's focus
// has moved or been used by a key (Qt's keyboard-focus-change state), so a panel used with the
// pointer alone never shows one.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(int imageCount READ imageCount WRITE setImageCount)

public:
    explicit PictureButton(QWidget *parent = nullptr);

    QString picture() const { return m_picturePath; }
    void setPicture(const QString &path);
    // How many images the picture file holds side by side.
    int imageCount() const { return m_imageCount; }
    void setImageCount(int count);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cutPicture();
    // Where the picture's top-left corner lies in the raised look.
    QPoint picturePosition() const;
    // The dotted line's rectangle, and whether it is drawn now.
    QRect focusMarkRect() const;
    bool showsFocusMark() const;

    QString m_picturePath;
    int m_imageCount = 1;
    QImage m_strip;
    QPixmap m_picture;
    bool m_hintShown = false;
};
