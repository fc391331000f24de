#include "DelayEntry.h"

#include "ConverterCommand.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// A number of seconds as the delay box reads it back: the user's decimal point, no digit
// groups.
QString SecondsText(double seconds, QLocale locale) {
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(seconds, 'g', 12);
}

// Rounded to two significant digits, up or down, so that the shown limit is inside the range.
double TwoDigits(double value, bool up) {
    const double unit = std::pow(10.0, std::floor(std::log10(value)) - 1);
    return (up ? std::ceil(value / unit) : std::floor(value / unit)) * unit;
}

// Why a movie of this many images cannot show each one for the delay (seconds, above 0),
// with the delays that work; the empty text when it can.
QString UnshowableDelay(const QString& typed, double delay, qsizetype images,
                        const QLocale& locale) {
    const std::optional<DelayRange> range = CarriedDelays(images);
    if (!range)
        return QStringLiteral("A movie can show at most %1 images, and the list holds %2.\r\r"
                              "Please convert them in parts of %1 images or fewer.")
            .arg(MaxMovieFrames)
            .arg(images);
    if (MovieCarriesRate(RateText(1.0 / delay).toDouble(), images))
        return {};
    const double longest =
        range->longest >= 10 ? std::floor(range->longest) : TwoDigits(range->longest, false);
    const QString works = QStringLiteral("Please enter a delay from %1 to %2 seconds.")
                              .arg(SecondsText(TwoDigits(range->shortest, true), locale),
                                   SecondsText(longest, locale));
    if (delay < range->shortest)
        return QStringLiteral("A delay of %1 seconds is too short for a movie.\r\r%2")
            .arg(typed, works);
    return QStringLiteral("A delay of %1 seconds is too long for a movie of %2.\r\r%3")
        .arg(typed,
             images == 1 ? QStringLiteral("one image") : QStringLiteral("%1 images").arg(images),
             works);
}

} // namespace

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

QString DelayRefusal(const QString& typed, std::optional<double> delay, qsizetype images,
                     const QLocale& locale) {
    if (!delay)
        return typed.isEmpty()
                   ? QStringLiteral("Please enter the delay between images in seconds, such as 1 "
                                    "or 0.5.")
                   : QStringLiteral("The delay between images, \"%1\", is not a number of "
                                    "seconds. Please enter a delay such as 1 or 0.5.")
                         .arg(typed);
    if (!(*delay > 0))
        return QStringLiteral("You must enter a delay greater than zero otherwise there will no "
                              "time to \"see\" the results.");
    return UnshowableDelay(typed, *delay, images, locale);
}

} // namespace vm
