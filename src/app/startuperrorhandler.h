#pragma once

#include "platformcheck.h"

#include <QString>
#include <QtGlobal>

class QTranslator;

// While the application object is being made, a fatal message from Qt (no display, no platform
// plugin) would abort the program. Handled here, it is reported as a start-up error instead,
// naming the cause Qt warned of just before ("could not connect to display") where there was one,
// or, where the panel was to run on X11 with no display set, that one. Made for the application
// object's construction, and released by it once it stands.
class StartupErrorHandler
{
public:
    StartupErrorHandler(PlatformCheck::Platform platform, const QTranslator *translation);
    ~StartupErrorHandler();
    // Qt's messages take their usual way again. The destructor does it too; a second call does
    // nothing.
    void release();
    StartupErrorHandler(const StartupErrorHandler &) = delete;
    StartupErrorHandler &operator=(const StartupErrorHandler &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // Qt's message handler is a plain function: it reaches the handler installed through this.
    static StartupErrorHandler *s_installed;
    QtMessageHandler m_previous = nullptr;
    QString m_knownCause;
    QString m_lastWarning;
};
