#pragma once

#include <chrono>

// The one deadline by which the start-up checks of the desktop's services must be done: what has
// not answered by then is taken as absent for this run.
namespace Deadline {

using Clock = std::chrono::steady_clock;

// How long the desktop's services get to answer: a healthy bus, session manager or compositor
// answers everything asked within a few milliseconds.
std::chrono::milliseconds budget();
// The deadline that far from now.
Clock::time_point fromNow();

// Milliseconds left until the deadline, 0 once it has passed: a timeout for poll().
int msLeft(Clock::time_point deadline);

} // namespace Deadline
