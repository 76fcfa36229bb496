#pragma once

#include "platformchoice.h"

#include <QApplication>
#include <QPointer>

#include <exception>
#include <memory>

class LayerPlacement;
class PanelClaim;
class QTranslator;
class StandInBus;

// The application object: title, icon, hint timing, and error reporting.
class Application : public QApplication
{
    Q_OBJECT

public:
    // What the environment was prepared for: the platform chosen and, if one was handed to Qt,
    // the stand-in session bus, to be kept for the run.
    struct Prepared
    {
        Prepared(PlatformChoice::Platform platform = PlatformChoice::Platform::X11,
                 std::shared_ptr<StandInBus> standInBus = {})
            : platform(platform), standInBus(std::move(standInBus))
        {
        }
        PlatformChoice::Platform platform;
        std::shared_ptr<StandInBus> standInBus; // Qt's session bus while the desktop's is asked
    };

    // Call before constructing the application: sets up the environment the panel needs (a
    // layer surface where the Wayland compositor offers one, else X11, through XWayland on
    // Wayland; none of Qt's scaling), and until the application object stands, reports a fatal
    // platform error (no X11 display, no platform plugin) as a start-up error instead of
    // aborting, in the translation given. Given a claim, claims the panel of this program on its
    // display; if another start holds it, leaves the rest undone. Returns what it prepared, for
    // the application object.
    static Prepared prepareEnvironment(PanelClaim *claim = nullptr, const QTranslator *translation = nullptr);

    Application(int &argc, char **argv, Prepared prepared = {});
    ~Application() override;

    // The window an error box belongs to; it takes the application's title and, on a layer
    // surface, its place; the program's icon follows its first paint. Call before the window is
    // first shown.
    void setMainWindow(QWidget *window);

    // Another start asked for the main window: a layer surface comes forward and takes the
    // keyboard (an X11 window is activated by the window manager, asked by that start).
    void raiseMainWindow();

    // The program's icon at each size in the folder (PNG files); a stock icon if there is none.
    static QIcon mainIcon(const QString &folder = QStringLiteral(":/icon"));

    bool notify(QObject *receiver, QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // An error raised in an event handler: a box with the message, the program goes on.
    void showException(const QString &message);
    // An error that stops the start-up: its text on standard error and in a box.
    void reportStartupError(const std::exception &error);

    // The exit code to return from main(), once every window and everything else of the
    // program's own is gone. On Wayland the program ends here instead (see there).
    int finish(int code);

private:
    // The program's icon, for every window, once any of its windows is to be seen.
    void setIcon();
    // Above ordinary windows, or not, whatever the platform.
    void keepAboveWindows(QWindow *window, bool above);

    PlatformChoice::Platform m_platform;
    std::shared_ptr<StandInBus> m_standInBus;
    QPointer<QWidget> m_mainWindow;
    LayerPlacement *m_layerPlacement = nullptr; // a child of the main window
};
