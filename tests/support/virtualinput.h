#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One virtual keyboard and one virtual pointer on a Wayland session's seat (the glimo-wlinput tool),
// kept from start() to destruction, so that all keys of a test come from one device and the seat
// offers its clients a pointer.
class VirtualInput
{
public:
    VirtualInput();
    ~VirtualInput();

    bool start(const QProcessEnvironment &environment, QString *error);
    // Taps the keys in turn ("Tab", "space", "shift+Tab") and returns once the compositor has
    // taken them; false with *error set otherwise.
    bool type(const QStringList &keys, QString *error);

private:
    // The tool's next line, "" if none came within the time.
    QString answer();

    QProcess m_tool;
};
