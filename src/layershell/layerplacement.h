#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QScreen;
class QWidget;

// Holds a top-level widget at a fixed place of the primary output, above ordinary windows, as a
// layer surface. Made before the widget is first shown. When its output goes away, the widget
// comes back on the new primary output.
class LayerPlacement : public QObject
{
    Q_OBJECT

public:
    LayerPlacement(QWidget *window, QPoint place);

    // Above ordinary windows, or below them (while a box of ours must be seen).
    void setAboveWindows(bool above);

private:
    void showOnPrimaryScreen();

    QPointer<QWidget> m_window;
};
