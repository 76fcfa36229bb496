#pragma once

#include "startupchecks.h"
#include "startuperrorhandler.h"

#include <QApplication>
#include <QPointer>

#include <exception>
#include <memory>

class LayerPlacement;
class StandInBus;

// The application object: the program's identity, title, icon, hint style and error reporting.
class Application : public QApplication
{
    Q_OBJECT

public:
    // Takes what the start-up checks found, once applied. Until it stands, the handler reports a
    // fatal platform error of Qt's as a start-up error; it is released then.
    Application(int &argc, char **argv, StartupChecks::Findings found = {},
                StartupErrorHandler &&startupErrors = StartupErrorHandler({}, nullptr));
    ~Application() override;

    // The program's name, version and desktop id, as Qt and everyone it tells know them.
    static void setIdentity();

    // The window an error box belongs to; it takes the application's title and, on a layer
    // surface, its place; the program's icon follows its first paint. Call before the window is
    // first shown.
    void setMainWindow(QWidget *window);

    // Another start asked for the main window: a layer surface comes forward and takes the
    // keyboard (an X11 window is activated by the window manager, asked by that start).
    void raiseMainWindow();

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
    // The program's icon, at every size it comes in, for every window, once any of its windows is
    // to be seen.
    void setIcon();
    // Above ordinary windows, or not, whatever the platform.
    void keepAboveWindows(QWindow *window, bool above);

    PlatformCheck::Platform m_platform;
    std::shared_ptr<StandInBus> m_standInBus;
    QPointer<QWidget> m_mainWindow;
    LayerPlacement *m_layerPlacement = nullptr; // a child of the main window
};
