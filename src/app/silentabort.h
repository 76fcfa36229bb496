#pragma once

#include <exception>

// Raised to abandon an event handler without any message.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return ""; }
};
