#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <optional>

class QWindow;

// Keeps a shown X11 window shown while window managers start, end and replace each other. A
// window mapped just as a window manager starts can fall between the two: the window manager
// takes it neither as already mapped nor from its request to be mapped, and it stays unmapped
// for good. A window that is unmapped and has no WM_STATE while a window manager runs has
// never been taken, so it is mapped again, as it was first shown (its place and its
// _NET_WM_STATE are still on it). A window with WM_STATE is left alone, whatever its state:
// the window manager keeps it unmapped on purpose (minimised, or on another workspace). A
// window that has been taken but stands elsewhere than it was put is moved there, once.
//
// It looks a little after the window is shown and again at growing intervals, and anew whenever
// a window manager announces itself on the root window. It asks the X server on Qt's own
// connection without ever waiting for the answers: they are collected as they arrive.
class WindowManagerWatch : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Watches the window, which has been shown; on a platform other than X11 it does nothing.
    explicit WindowManagerWatch(QWindow *window);
    ~WindowManagerWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    enum Atom { WmState, WmSelection, SupportingCheck, AtomCount };

    void restartLooks();
    void look();
    void ask();
    // Takes the answers that have arrived; once all have, maps the window if it is to be mapped,
    // or moves it back to its place.
    void collect();
    bool atomsKnown();
    void forgetQuestions();

    QPointer<QWindow> m_window;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_id = 0;
    xcb_window_t m_root = 0;
    std::array<unsigned int, AtomCount> m_atomRequests{};
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    // The questions of one look, answered or not.
    unsigned int m_ownerRequest = 0;
    unsigned int m_stateRequest = 0;
    unsigned int m_attributesRequest = 0;
    std::optional<bool> m_managerRuns;
    std::optional<bool> m_taken;
    std::optional<uint8_t> m_mapState;
    QPoint m_place;
    bool m_movedBack = false;
    QTimer m_lookTimer;
    QTimer m_collectTimer;
    std::chrono::milliseconds m_interval{};
};
