/*
 * Turns a compile-time budget into one steady-clock deadline, and that deadline back into a
 * timeout for each wait.
 */
#include "deadline.h"

#include <algorithm>

std::chrono::milliseconds Deadline::budget()
{
    return std::chrono::milliseconds(GLIMO_STARTUP_BUDGET_MS);
}

Deadline::Clock::time_point Deadline::fromNow()
{
    return Clock::now() + budget();
}

int Deadline::msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Capped at 60000, so narrowing to int cannot overflow.
    return left <= 0 ? 0 : int(std::min<long long>(left, 60 * 1000));
}
