#pragma once

#include <chrono>
#include <string>

// Qt joins the X session manager named by SESSION_MANAGER in the application object's
// constructor, and libICE waits for the manager's first bytes without limit: a frozen manager
// keeps the panel from ever showing. A manager greets a new connection at once (its byte order),
// so before the application object exists the manager is asked for that greeting with a deadline;
// if it does not come, SESSION_MANAGER is dropped and the panel runs outside the session.
namespace SessionManagerCheck {

// Whether the manager at this address (a SESSION_MANAGER list) greets a connection in time;
// an address of no local socket counts as answering (it is left to libICE).
bool answers(const std::string &address, std::chrono::steady_clock::time_point deadline);

// answers() for this process's SESSION_MANAGER; true if there is none.
bool environmentAnswers(std::chrono::steady_clock::time_point deadline);

// Drops SESSION_MANAGER, saying why: the manager did not answer within `budget`.
void leaveSession(std::chrono::milliseconds budget);

} // namespace SessionManagerCheck
