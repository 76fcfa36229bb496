#pragma once

#include <QCommandLineParser>
#include <QString>

// The two questions the program answers without a display: --version and --help (the first
// given wins). Every other argument is left to Qt or ignored.
class CommandLine
{
public:
    CommandLine(int argc, const char *const *argv);

    // Whether --help or --version was given.
    bool asked() const { return m_asked != Nothing; }
    // Prints the answer on standard output, in the desktop's language, before any application
    // object exists; returns the exit status.
    int answer(int &argc, char **argv) const;

private:
    QString text() const;

    enum Question { Nothing, Help, Version };
    Question m_asked = Nothing;
};
