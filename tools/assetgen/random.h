#pragma once

#include <cstdint>

// Small seeded generator (xorshift64*), so every run produces the same bytes.
class Random
{
public:
    explicit Random(std::uint64_t seed);

    std::uint32_t next();
    double uniform();   // [0, 1)
    double symmetric(); // [-1, 1)
    double noise();     // roughly bell-shaped in [-1, 1]

private:
    std::uint64_t m_state;
};
