#pragma once

#include <QColor>
#include <QPainter>
#include <QWidget>

inline const QColor WindowColour(98, 176, 255);
inline const QColor ParentPaint(128, 128, 128);

// Stands in for the panel around one control: the panel's window colour in its palette, but it
// paints itself grey, so anything the control leaves undrawn, or draws outside its box, shows.
// Counts the pointer events that reach it.
class StandInPanel : public QWidget
{
public:
    explicit StandInPanel(QSize size)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, WindowColour);
        setPalette(p);
        resize(size);
    }
    int presses = 0;
    int releases = 0;
    int doubleClicks = 0;
    int mouseEvents() const { return presses + releases + doubleClicks; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ParentPaint); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
};
