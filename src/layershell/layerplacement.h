#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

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

    // Asked for by a later start of the program: the surface takes the keyboard outright, and
    // keeps it while keys come (every compositor gives the keyboard to a top-layer surface that
    // asks for it exclusively; sway takes it back from one that then asks for it on demand, so
    // the keyboard is held for a while rather than given up at once).
    void bringForward();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int KeyboardLeaseMs = 3000;

    void showOnPrimaryScreen();
    // LayerShellQt's keyboard interactivity, whose header stays out of this one.
    void setKeyboard(int interactivity);

    QPointer<QWidget> m_window;
    QTimer m_keyboardLease; // while active, the surface holds the keyboard
};
