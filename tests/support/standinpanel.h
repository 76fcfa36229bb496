#pragma once

#include "panelform.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

inline const QColor WindowColour = QColor::fromRgb(PanelForm::Colour);
inline const QColor ParentPaint(128, 128, 128);

// Stands in for the panel around one control: the panel's window colour in its palette, but it
// paints itself grey, so anything the control leaves undrawn, or draws outside its box, shows.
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
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), ParentPaint); }
};
