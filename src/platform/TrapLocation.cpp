#include "TrapLocation.h"

namespace vm {

QString TrapLocation(const TrapSite& site) {
    return QStringLiteral("in ") + QLatin1String(site.module) + QLatin1Char('.') +
           QLatin1String(site.procedure) + QLatin1Char(' ');
}

} // namespace vm
