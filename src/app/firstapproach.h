#pragma once

#include <QObject>

class QWindow;

// Tells when someone first comes near a window: the pointer enters it or a key is pressed in
// it. Work that only a user's action needs waits for this, and a window left alone costs no
// more than its picture.
class FirstApproach : public QObject
{
    Q_OBJECT

public:
    // Watches the window as the window system shows it, whichever of its widgets has the focus.
    explicit FirstApproach(QWindow *window);

signals:
    // Emitted once, as the first such event arrives.
    void approached();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
