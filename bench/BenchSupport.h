#pragma once
// What every benchmark program does first.

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace bench {

// Benchmarks draw off screen, unless the caller named a platform plug-in to watch them on.
inline void DrawOffScreenUnlessAPlatformIsNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The load average first: on a shared machine the figures follow it.
inline void PrintLoadAverage() {
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

} // namespace bench
