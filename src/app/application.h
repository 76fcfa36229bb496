#pragma once

#include <QApplication>
#include <QPointer>

#include <exception>

// The application object: title, icon, hint timing, and error reporting.
class Application : public QApplication
{
    Q_OBJECT

public:
    // Call before constructing the application: sets up the environment the panel needs (X11,
    // through XWayland on Wayland; none of Qt's scaling), and until the application object
    // stands, reports a fatal platform error (no X11 display, no platform plugin) as a start-up
    // error instead of aborting.
    static void prepareEnvironment();

    Application(int &argc, char **argv);

    // The window an error box belongs to; it takes the application's title.
    void setMainWindow(QWidget *window);

    static QIcon mainIcon(const QString &path = QStringLiteral(":/icon/glimo.png"));

    bool notify(QObject *receiver, QEvent *event) override;

    // An error raised in an event handler: a box with the message, the program goes on.
    void showException(const QString &message);
    // An error that stops the start-up: its text on standard error and in a box.
    void reportStartupError(const std::exception &error);

private:
    QPointer<QWidget> m_mainWindow;
};
