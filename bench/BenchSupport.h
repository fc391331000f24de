#pragma once
// What every benchmark program does first.

#include <QByteArray>
#include <QtGlobal>

namespace bench {

// Benchmarks draw off screen, unless the caller named a platform plug-in to watch them on.
inline void DrawOffScreenUnlessAPlatformIsNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bench
