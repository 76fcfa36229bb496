#pragma once

#include <QObject>

class QWidget;

// Tells when a window's first paint has been handed to the window system: work the first
// picture does not need waits for this, so that the panel shows up as early as it can.
class FirstPaint : public QObject
{
    Q_OBJECT

public:
    explicit FirstPaint(QWidget *window);

signals:
    // Emitted once, from the event loop, after the window's first paint.
    void done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
