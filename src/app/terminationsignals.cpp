/*
 * Carries SIGTERM and SIGHUP into the event loop through a socket pair. The signal handler only
 * writes a byte to one end; a notifier on the other calls readSignal(), which emits received().
 * The ends are static, as a plain handler function has no object to reach them through.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

int TerminationSignals::s_fds[2] = {-1, -1};

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_fds) != 0) {
        qWarning("glimo: cannot watch for SIGTERM and SIGHUP");
        return;
    }
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &m_previousTerm);
    sigaction(SIGHUP, &action, &m_previousHup);
}

TerminationSignals::~TerminationSignals()
{
    // No notifier means the constructor stopped before it changed any signal's action.
    if (!m_notifier)
        return;
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    sigaction(SIGHUP, &m_previousHup, nullptr);
    delete m_notifier;
    ::close(s_fds[0]);
    ::close(s_fds[1]);
    s_fds[0] = s_fds[1] = -1;
}

void TerminationSignals::handle(int signal)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] auto written = ::write(s_fds[0], &byte, 1);
    errno = savedErrno;
}

void TerminationSignals::readSignal()
{
    char bytes[16];
    // Emptied before emitting, so signals that arrive close together may give a single received().
    while (::read(s_fds[1], bytes, sizeof bytes) > 0) {
    }
    emit received();
}
