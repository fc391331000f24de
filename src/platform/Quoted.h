#pragma once
// A path or an address between double quotes, as a command line or a shell request carries
// it.

#include <QString>

namespace vm {

inline QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace vm
