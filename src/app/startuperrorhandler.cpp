/*
 * Stands in as Qt's message handler, remembering the latest warning and turning a fatal message
 * into a printed start-up error with exit status 1. The constructor keeps the handler it replaces,
 * and release() puts that one back.
 */
#include "startuperrorhandler.h"

#include "apptext.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

StartupErrorHandler *StartupErrorHandler::s_installed = nullptr;

StartupErrorHandler::StartupErrorHandler(PlatformCheck::Platform platform, const QTranslator *translation)
{
    if (platform == PlatformCheck::Platform::X11 && qEnvironmentVariableIsEmpty("DISPLAY")) {
        static constexpr char noDisplay[] =
            QT_TRANSLATE_NOOP("Application", "The panel needs an X11 display and DISPLAY is not set "
                                             "(on a Wayland desktop, XWayland provides one)");
        if (translation)
            m_knownCause = translation->translate("Application", noDisplay);
        // The translator gives an empty string for a text it does not have; the English one then
        // serves.
        if (m_knownCause.isEmpty())
            m_knownCause = QString::fromLatin1(noDisplay);
    }
    // Set before the handler goes in and cleared after it is taken out, as handle() uses it
    // without a test.
    s_installed = this;
    m_previous = qInstallMessageHandler(handle);
}

StartupErrorHandler::~StartupErrorHandler()
{
    release();
}

void StartupErrorHandler::release()
{
    if (s_installed != this)
        return;
    qInstallMessageHandler(m_previous);
    s_installed = nullptr;
}

void StartupErrorHandler::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    StartupErrorHandler &self = *s_installed;
    if (type != QtFatalMsg) {
        if (type == QtWarningMsg)
            self.m_lastWarning = message.trimmed();
        qInstallMessageHandler(self.m_previous);
        qt_message_output(type, context, message);
        qInstallMessageHandler(handle);
        return;
    }
    // The known cause comes before the last warning, and that before the fatal message's own first
    // line.
    QString cause = self.m_knownCause;
    if (cause.isEmpty())
        cause = self.m_lastWarning;
    if (cause.isEmpty())
        cause = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!cause.isEmpty())
        cause[0] = cause[0].toUpper();
    const QString text = AppText::startupErrorText(QStringLiteral("EPlatformError"), cause);
    std::fprintf(stderr, "Application Error\n%s\n", qPrintable(text));
    std::fflush(stderr);
    // Ends without destructors or exit handlers, hence the flush by hand.
    std::_Exit(1);
}
