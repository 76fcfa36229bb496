#pragma once

#include <QApplication>

#include <exception>

// Raised to abandon an event handler without any message.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return ""; }
};

// The application object: title, icon, hints, error reporting, and the program's lifetime.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    // The program's entry: build the panel, show it, run the event loop, clean up.
    static int run(int argc, char *argv[]);

    // "PANEL.EXE" -> "Panel", "my.panel.exe" -> "my".
    static QString titleFor(const QString &programFile);
    // An error's message as shown to the user: a full stop is added after a letter or digit.
    static QString messageText(const QString &message);
    // The text of the box for an error that escapes the start-up.
    static QString startupErrorText(const QString &kind, const QString &message);

    static QIcon mainIcon(const QString &path = QStringLiteral(":/icon/mainicon.ico"));

    bool notify(QObject *receiver, QEvent *event) override;

    void showException(const QString &message);
};
