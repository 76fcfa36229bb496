#pragma once

#include <QCommandLineParser>
#include <QString>

// The two questions the program answers without a display: --version and --help (the first
// given wins). Every other argument is left to Qt or ignored.
class CommandLine
{
public:
    CommandLine(int argc, const char *const *argv);

    // Whether --help or --version was given: answer() then needs only a QCoreApplication.
    bool asked() const { return m_asked != Nothing; }
    // What to print on standard output before ending with 0, in the language of the installed
    // translation.
    QString answer() const;

private:
    enum Question { Nothing, Help, Version };
    Question m_asked = Nothing;
};
