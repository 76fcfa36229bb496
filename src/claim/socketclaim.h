#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <string>

class QSocketNotifier;

// One panel per program and Wayland display, where there is no X server to decide: the panel
// listens on a socket in Linux's abstract namespace, named after the user, the program's file
// name and the compositor's socket. Binding a name is atomic, so of starts made at the same
// moment one gets it, and the kernel frees it however the program ends: nothing is written to
// disk. A later start asks the listener to come forward and waits for its answer, never past
// the deadline.
class SocketClaim : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    enum class Result {
        Unsettled,  // no answer by the deadline, or the socket could not be had
        Ours,       // this start shows the panel
        Forwarded,  // a panel of this program runs here: asked to come forward, or still starting
        Stranger    // the name is held by another user's program
    };

    SocketClaim() = default;
    ~SocketClaim() override;
    SocketClaim(const SocketClaim &) = delete;
    SocketClaim &operator=(const SocketClaim &) = delete;

    // The abstract socket's name for this user, program and display.
    static std::string nameFor(unsigned int uid, const std::string &program, const std::string &display);

    Result claim(const std::string &name, Clock::time_point deadline);

    // Ours: answers later starts from the event loop; the notifier is a child of `parent`.
    void serve(QObject *parent);
    // The panel is ending: later starts take the name for a panel of their own.
    void release();

signals:
    void forwardRequested();

private:
    enum class Answer { Shown, Gone, Silent };
    // Whether the listener at `fd` came forward (it answers once it has acted on the request).
    static Answer ask(int fd, Clock::time_point deadline);
    void acceptRequests();

    int m_listener = -1;
    QPointer<QSocketNotifier> m_notifier;
};
