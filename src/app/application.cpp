#include "application.h"

#include "apptext.h"
#include "buscheck.h"
#include "displayend.h"
#include "standinbus.h"
#include "hintstyle.h"
#include "silentabort.h"

#include <QDBusConnection>
#include <QDir>
#include <QImageReader>
#include <QMessageBox>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#ifdef GLIMO_LAYER_SHELL
#include "layerplacement.h"
#endif

namespace {

QString errorKind(const std::exception &error)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    const QString kind = QString::fromLatin1(status == 0 && name ? name : typeid(error).name());
    std::free(name);
    return kind;
}

} // namespace

Application::Application(int &argc, char **argv, StartupChecks::Findings found, StartupErrorHandler &&startupErrors)
    : QApplication(argc, argv), m_platform(found.platform), m_standInBus(std::move(found.standInBus))
{
    setIdentity();
    setApplicationDisplayName(AppText::titleFor(QCoreApplication::applicationFilePath()));
    setQuitOnLastWindowClosed(false);
    setStyle(new HintStyle);
    QToolTip::setFont(QApplication::font("QStatusBar"));

    // The application stands: Qt's messages take their usual way again, and from here on the
    // display's end is the session's.
    startupErrors.release();
    DisplayEnd::watch();

    // Qt holds back what arrives on its session-bus connection, its own notice that the bus
    // has gone among it, until this thread's event loop first runs. A blocking call of the
    // accessibility bridge while the panel is being built would then wait for ever on a bus
    // that dies meanwhile. Connected here, with Qt's queued calls to deliver sent on, such a
    // call ends with an error instead.
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") != BusCheck::NoBus) {
        QDBusConnection::sessionBus();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void Application::setIdentity()
{
    // Who the program is, for Qt, the session manager, task bars and the sound server: the
    // desktop entry's name matches the X11 class hint and the Wayland app id.
    QCoreApplication::setApplicationName(QStringLiteral("glimo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GLIMO_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral("glimo.github.io"));
    QGuiApplication::setDesktopFileName(QStringLiteral(GLIMO_APP_ID));
}

Application::~Application()
{
    // The start-up checks' thread may still hold it.
    if (m_standInBus)
        m_standInBus->stop();
}

void Application::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
    if (!window)
        return;
    window->setWindowTitle(applicationDisplayName());
    // The icon shows only in task bars and switchers: it is loaded once the window has drawn
    // itself, so that the first paint does not wait for it.
    window->installEventFilter(this);
#ifdef GLIMO_LAYER_SHELL
    if (m_platform == PlatformCheck::Platform::LayerShell && platformName() == QLatin1String("wayland")) {
        const QScreen *screen = primaryScreen();
        m_layerPlacement = new LayerPlacement(window, window->pos() - (screen ? screen->geometry().topLeft() : QPoint()));
    }
#endif
}

void Application::raiseMainWindow()
{
#ifdef GLIMO_LAYER_SHELL
    if (m_layerPlacement)
        m_layerPlacement->bringForward();
#endif
}

void Application::keepAboveWindows(QWindow *window, bool above)
{
#ifdef GLIMO_LAYER_SHELL
    if (m_layerPlacement) {
        m_layerPlacement->setAboveWindows(above);
        return;
    }
#endif
    window->setFlag(Qt::WindowStaysOnTopHint, above);
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_mainWindow) {
        watched->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &Application::setIcon, Qt::QueuedConnection);
    }
    return QApplication::eventFilter(watched, event);
}

void Application::setIcon()
{
    if (!windowIcon().isNull())
        return;
    QIcon icon;
    const QDir folder(QStringLiteral(":/icon"));
    for (const QString &name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QImageReader reader(folder.filePath(name), "PNG");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    setWindowIcon(icon);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const SilentAbort &) {
    } catch (const std::exception &error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showException(tr("Unknown error"));
    }
    return false;
}

// While the box is open the panel leaves the always-on-top band so the box cannot hide under it.
void Application::showException(const QString &message)
{
    setIcon();
    QWidget *owner = m_mainWindow;
    QWindow *panel = owner && owner->isVisible() ? owner->windowHandle() : nullptr;
    if (panel)
        keepAboveWindows(panel, false);
    QMessageBox box(QMessageBox::Critical, applicationDisplayName(), AppText::messageText(message), QMessageBox::Ok,
                    owner);
    box.setWindowTitle(applicationDisplayName());
    box.exec();
    if (panel)
        keepAboveWindows(panel, true);
}

int Application::finish(int code)
{
    // Qt 6.8 ends its Wayland connection by stopping its two event threads one after the other.
    // A read the UI thread prepares for the first just as it is stopped is never made nor
    // cancelled, and the second, if events came in meanwhile, then waits for it in
    // wl_display_read_events for ever: the program hangs with its panel frozen on screen. With
    // nothing of its own left to end, the program leaves Qt's Wayland teardown out; the
    // compositor frees what the connection held when it closes.
    if (platformName() == QLatin1String("wayland")) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void Application::reportStartupError(const std::exception &error)
{
    const QString text = AppText::startupErrorText(errorKind(error), QString::fromLocal8Bit(error.what()));
    std::fprintf(stderr, "Application Error\n%s\n", qPrintable(text));
    setIcon();
    QMessageBox::critical(nullptr, QStringLiteral("Application Error"), text);
}
