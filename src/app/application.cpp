#include "application.h"

#include "apptext.h"
#include "busgate.h"
#include "displayend.h"
#include "platformchoice.h"
#include "sessionmanagergate.h"
#include "standinbus.h"
#include "hintstyle.h"
#include "panelclaim.h"
#include "silentabort.h"

#include <QDBusConnection>
#include <QDir>
#include <QImageReader>
#include <QMessageBox>
#include <QStyle>
#include <QScreen>
#include <QToolTip>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <cxxabi.h>

#ifdef GLIMO_LAYER_SHELL
#include "compositorprobe.h"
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

QString &lastStartupWarning()
{
    static QString warning;
    return warning;
}

// Set when the start-up is known to fail for want of an X11 display; reported in place of Qt's
// own words.
QString &knownStartupCause()
{
    static QString cause;
    return cause;
}

// Until the application object stands, a fatal message from Qt (no display, no platform
// plugin) would abort the program; it is reported as a start-up error instead, naming the
// cause Qt warned of just before ("could not connect to display") where there was one.
void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (type == QtWarningMsg)
            lastStartupWarning() = message.trimmed();
        qInstallMessageHandler(nullptr);
        qt_message_output(type, context, message);
        qInstallMessageHandler(startupMessageHandler);
        return;
    }
    QString cause = knownStartupCause();
    if (cause.isEmpty())
        cause = lastStartupWarning();
    if (cause.isEmpty())
        cause = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!cause.isEmpty())
        cause[0] = cause[0].toUpper();
    const QString text = AppText::startupErrorText(QStringLiteral("EPlatformError"), cause);
    std::fprintf(stderr, "Application Error\n%s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

// The platform Qt is asked for first: "wayland" in "wayland-egl:option;xcb".
QByteArray requestedPlatform()
{
    const QByteArray first = qgetenv("QT_QPA_PLATFORM").split(';').constFirst();
    return first.left(first.indexOf(':')).trimmed().toLower();
}

} // namespace

Application::Prepared Application::prepareEnvironment(PanelClaim *claim, const QTranslator *translation)
{
    // libdbus aborts the program when a caller passes it what it should not. Qt 6.8 does so when
    // the session bus dies while Qt starts watching a name on it (it waits on a call that was
    // never sent). Told so, libdbus only warns, and Qt carries on without the bus. Set before any
    // thread can read the environment.
    if (qEnvironmentVariableIsEmpty("DBUS_FATAL_WARNINGS"))
        qputenv("DBUS_FATAL_WARNINGS", "0");

    // A healthy bus, session manager or compositor answers everything asked within a few
    // milliseconds; one that has not answered in this time is treated as absent for this run,
    // and the panel starts without it. All are asked by one deadline, the buses on a thread of
    // their own beside the others.
    constexpr std::chrono::milliseconds Budget(GLIMO_STARTUP_BUDGET_MS);
    const auto deadline = std::chrono::steady_clock::now() + Budget;
    BusGate buses(deadline);

#ifdef GLIMO_LAYER_SHELL
    constexpr bool layerShellBuilt = true;
#else
    constexpr bool layerShellBuilt = false;
#endif
    const QByteArray requested = requestedPlatform();
    const bool x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    const PlatformChoice choice({requested, !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                                 !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"), x11Display, layerShellBuilt});
    PlatformChoice::Compositor compositor;
#ifdef GLIMO_LAYER_SHELL
    if (choice.asksCompositor())
        compositor = CompositorProbe::ask(CompositorProbe::environmentSocket(), deadline);
#endif
    const PlatformChoice::Platform platform = choice.choose(compositor);
    // Beside the bus check; a second start goes no further.
    if (claim) {
        claim->claim(platform, deadline);
        if (claim->outcome() == PanelClaim::Outcome::HeldElsewhere)
            return platform;
    }

    const bool managerAnswers = SessionManagerGate::environmentAnswers(deadline);
    std::shared_ptr<StandInBus> standInBus = buses.apply();
    if (!managerAnswers)
        SessionManagerGate::leaveSession(Budget);
    // The panel uses nothing of the desktop portal (no file dialogs, links or colour scheme: its
    // look is its own). Qt 6.8 would ask the portal for its version on the session bus at
    // start-up and, if the program ends before the answer, leave that call's watcher behind.
    qputenv("QT_NO_XDG_DESKTOP_PORTAL", "1");

    // A display scaled by a whole factor shows the panel drawn at that many times the pixels, and
    // no setting of Qt's own scaling may change that. On X11 Qt scales by the density's whole
    // part and the layout adapts itself to what is left (the text density). A Wayland output's
    // scale is taken as it is: told to round it, Qt would draw at the next whole scale and leave
    // the compositor to shrink the panel, blurred.
    for (const char *name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DPI_ADJUSTMENT_POLICY", "QT_USE_PHYSICAL_DPI"})
        qunsetenv(name);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(platform == PlatformChoice::Platform::LayerShell
                                                             ? Qt::HighDpiScaleFactorRoundingPolicy::PassThrough
                                                             : Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    switch (platform) {
    case PlatformChoice::Platform::LayerShell:
        // Should Qt's Wayland platform be missing, X11 as everywhere else.
        if (!requested.startsWith("wayland"))
            qputenv("QT_QPA_PLATFORM", x11Display ? "wayland;xcb" : "wayland");
        break;
    case PlatformChoice::Platform::X11:
        // Without a display, xcb fails to connect and the start-up error gives this cause.
        if (!x11Display) {
            static constexpr char noDisplay[] = QT_TRANSLATE_NOOP(
                "Application", "The panel needs an X11 display and DISPLAY is not set "
                               "(on a Wayland desktop, XWayland provides one)");
            knownStartupCause() = translation ? translation->translate("Application", noDisplay) : QString();
            if (knownStartupCause().isEmpty())
                knownStartupCause() = QString::fromLatin1(noDisplay);
        }
        if (requested != "xcb")
            qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    case PlatformChoice::Platform::AsRequested:
        break;
    }
    qInstallMessageHandler(startupMessageHandler);
    return {platform, std::move(standInBus)};
}

Application::Application(int &argc, char **argv, Prepared prepared)
    : QApplication(argc, argv), m_platform(prepared.platform), m_standInBus(std::move(prepared.standInBus))
{
    // Who the program is, for Qt, the session manager and task bars: the desktop entry's name
    // matches the X11 class hint and the Wayland app id.
    setApplicationName(QStringLiteral("glimo"));
    setApplicationVersion(QStringLiteral(GLIMO_VERSION));
    setOrganizationDomain(QStringLiteral("glimo.github.io"));
    setDesktopFileName(QStringLiteral(GLIMO_APP_ID));
    setApplicationDisplayName(AppText::titleFor(QCoreApplication::applicationFilePath()));
    setQuitOnLastWindowClosed(false);
    setStyle(new HintStyle);
    QToolTip::setFont(QApplication::font("QStatusBar"));

    // The application stands: Qt's messages take their usual way again.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    if (previous != startupMessageHandler)
        qInstallMessageHandler(previous);
    DisplayEnd::watch();

    // Qt holds back what arrives on its session-bus connection, its own notice that the bus
    // has gone among it, until this thread's event loop first runs. A blocking call of the
    // accessibility bridge while the panel is being built would then wait for ever on a bus
    // that dies meanwhile. Connected here, with Qt's queued calls to deliver sent on, such a
    // call ends with an error instead.
    if (qgetenv("DBUS_SESSION_BUS_ADDRESS") != BusGate::NoBus) {
        QDBusConnection::sessionBus();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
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
    if (m_platform == PlatformChoice::Platform::LayerShell && platformName() == QLatin1String("wayland")) {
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

QIcon Application::mainIcon(const QString &folder)
{
    QIcon icon;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QImageReader reader(dir.filePath(name), "PNG");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        return QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    return icon;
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
    if (windowIcon().isNull())
        setWindowIcon(mainIcon());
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
