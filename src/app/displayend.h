#pragma once

#include <QtGlobal>

// The display going away under a running panel (the X server or XWayland, or the Wayland
// compositor, ending with the session) is the end of the session, not a failure: the program
// ends at once with status 0, as at a log-off, where Qt would report the broken connection and
// end with status 1. Qt reports it through its message handler, which this one comes before.
class DisplayEnd
{
public:
    // Call once the application object stands, its display open, and Qt's messages take their
    // usual way.
    static void watch();

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static bool displayGone();

    static QtMessageHandler s_previous;
};
