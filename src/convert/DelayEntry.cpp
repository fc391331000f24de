#include "DelayEntry.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vm {

std::optional<double> ReadDelay(const QString& text, const QLocale& locale) {
    static const QRegularExpression plain(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    bool ok = false;
    double value = 0;
    if (plain.match(t).hasMatch()) {
        value = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    } else {
        // The exponent's "e" is the one letter a number may hold ("inf" and "nan" are words).
        const bool word = std::any_of(t.begin(), t.end(), [](QChar c) {
            return c.isLetter() && c.toLower() != QLatin1Char('e');
        });
        if (!t.isEmpty() && !word)
            value = locale.toDouble(t, &ok);
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vm
