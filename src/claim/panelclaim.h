#pragma once

#include "platformcheck.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>

class QWidget;
class SelectionClaim;
class SocketClaim;

// One panel per program and display, claimed before Qt starts: an X selection on X11
// (SelectionClaim), a socket of the abstract namespace for a layer surface (SocketClaim). A
// second start brings the running panel forward and ends, at no cost of Qt's start-up. Nothing is
// written to disk and no bus is asked; no other process is waited for past the deadline.
class PanelClaim : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        NotClaimed,   // no display to claim on, or no answer by the deadline: the panel starts anyway
        Ours,         // this start shows the panel
        HeldElsewhere // a panel of this program runs on this display, asked to come forward
    };

    PanelClaim();
    ~PanelClaim() override;

    // The program's file name, which tells programs apart (a copy under another name is another).
    static std::string programName();

    // Claims the panel of this program on the display the platform will use; if a panel holds
    // it, asks that one to come forward.
    void claim(PlatformCheck::Platform platform, Clock::time_point deadline);
    Outcome outcome() const { return m_outcome; }

    // Ours: the panel is shown; later starts are answered from the event loop until it closes.
    void setPanel(QWidget *panel);

signals:
    // A later start asked the panel to come forward (a layer surface: to take the keyboard).
    void raiseRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release();

    Outcome m_outcome = Outcome::NotClaimed;
    std::unique_ptr<SelectionClaim> m_selection;
    std::unique_ptr<SocketClaim> m_socket;
};
