/*
 * Turns a 64-bit state into repeatable pseudo-random numbers, each draw advancing it.
 */
#include "random.h"

// A zero state would stay zero for ever, so seed 0 is replaced.
Random::Random(std::uint64_t seed)
    : m_state(seed ? seed : 0x9E3779B97F4A7C15ull)
{
}

std::uint32_t Random::next()
{
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return std::uint32_t((m_state * 0x2545F4914F6CDD1Dull) >> 32);
}

double Random::uniform()
{
    return next() / 4294967296.0;
}

double Random::symmetric()
{
    return 2.0 * uniform() - 1.0;
}

double Random::noise()
{
    return (symmetric() + symmetric() + symmetric()) / 3.0;
}
