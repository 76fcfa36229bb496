#pragma once

#include <QtGlobal>

// Every deadline of the tests and the upper end of every timing window they check, stretched by
// GLIMO_TEST_TIME_SCALE (a number of at least 1; tools/sanitize.sh sets it for its slower build).
// The lower ends stay: a slower build makes nothing happen sooner.
namespace TestTime {

inline double scale()
{
    static const double factor = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("GLIMO_TEST_TIME_SCALE").toDouble(&ok);
        return ok && value >= 1 ? value : 1.0;
    }();
    return factor;
}

inline int ms(int milliseconds)
{
    return int(milliseconds * scale());
}

} // namespace TestTime
