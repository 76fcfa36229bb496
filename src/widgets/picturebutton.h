#pragma once

#include <QImage>
#include <QWidget>

// A small raised push button showing a picture. It never takes the focus; a click is
// a left press and a left release both inside the button.
class PictureButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int numGlyphs READ numGlyphs WRITE setNumGlyphs)

public:
    explicit PictureButton(QWidget *parent = nullptr);

    QString glyph() const { return m_glyphPath; }
    void setGlyph(const QString &path);
    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int count);

    bool isPressedLook() const { return m_tracking && m_inside; }
    // Where the picture's top-left corner lies in the raised look.
    QPoint glyphPosition() const;

public slots:
    // What a click does once it is made, whether by the pointer or by a screen reader.
    void click();

signals:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updatePicture();
    void setInside(bool inside);

    QString m_glyphPath;
    int m_numGlyphs = 1;
    QImage m_picture;
    bool m_tracking = false;
    bool m_inside = false;
    bool m_hintShown = false;
};
