#include "MovieOptions.h"
#include "Failure.h"
#include "SettingsStore.h"

#include <QRegularExpression>
#include <cmath>

namespace vm {

namespace {

template <typename Enum, std::size_t N>
Enum ReadChoice(const QString& text, const QString (&names)[N], Enum fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (text.trimmed().compare(names[i], Qt::CaseInsensitive) == 0)
            return static_cast<Enum>(i);
    return fallback;
}

const QString FitNames[] = {QStringLiteral("shrink"), QStringLiteral("contain"),
                            QStringLiteral("cover")};
const QString EndNames[] = {QStringLiteral("loop"), QStringLiteral("stop")};
const QString AdvanceNames[] = {QStringLiteral("time"), QStringLiteral("click"),
                                QStringLiteral("both")};

void WriteIfChanged(SettingsStore& settings, const char* key, const QString& value) {
    const QString name = QString::fromLatin1(key);
    if (settings.readSetting(name, QString()) != value)
        settings.writeSetting(name, value);
}

} // namespace

QString MovieSizeText(const QSize& size) {
    if (size.isEmpty())
        return QStringLiteral("original");
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

namespace {

// The size a text names: "original" (any case) is the empty size; "WxH" with whole numbers of
// 1 to MaxStageSide. Anything else gives no value (an invalid size).
QSize ReadMovieSize(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("original"), Qt::CaseInsensitive) == 0)
        return {};
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5}) *[xX] *([0-9]{1,5})$"));
    const auto match = form.match(t);
    if (match.hasMatch()) {
        const int w = match.captured(1).toInt();
        const int h = match.captured(2).toInt();
        if (w >= 1 && h >= 1 && w <= MaxStageSide && h <= MaxStageSide)
            return {w, h};
    }
    return {};
}

} // namespace

QString MovieFitText(MovieFit fit) {
    return FitNames[static_cast<int>(fit)];
}
QString MovieEndText(MovieEnd end) {
    return EndNames[static_cast<int>(end)];
}
QString MovieAdvanceText(MovieAdvance advance) {
    return AdvanceNames[static_cast<int>(advance)];
}

QString ColourText(const QColor& colour) {
    return colour.name(QColor::HexRgb).mid(1).toUpper();
}

MovieOptions ReadMovieOptions(const SettingsStore& settings) {
    MovieOptions o;
    const auto read = [&](const char* key) {
        return settings.readSetting(QString::fromLatin1(key), QString());
    };
    o.size = ReadMovieSize(read(MovieSizeKey));
    o.fit = ReadChoice(read(MovieFitKey), FitNames, o.fit);
    const QString colour = read(MovieBackgroundKey).trimmed();
    static const QRegularExpression hex(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
    if (hex.match(colour).hasMatch())
        o.background = QColor(QLatin1Char('#') + colour.right(6));
    bool numeric = false;
    const double fade = read(CrossfadeKey).trimmed().toDouble(&numeric);
    if (numeric && std::isfinite(fade) && fade > 0)
        o.crossfadeSeconds = fade;
    o.music = read(MusicKey);
    try {
        const QString spread = read(SpreadOverMusicKey);
        o.spreadOverMusic = !spread.isEmpty() && ToTruthValue(spread);
    } catch (const Failure&) {
        o.spreadOverMusic = false;
    }
    o.atEnd = ReadChoice(read(AtEndKey), EndNames, o.atEnd);
    o.advance = ReadChoice(read(AdvanceKey), AdvanceNames, o.advance);
    return o;
}

void WriteMovieOptions(SettingsStore& settings, const MovieOptions& o) {
    WriteIfChanged(settings, MovieSizeKey, MovieSizeText(o.size));
    WriteIfChanged(settings, MovieFitKey, MovieFitText(o.fit));
    WriteIfChanged(settings, MovieBackgroundKey, ColourText(o.background));
    WriteIfChanged(settings, CrossfadeKey, QString::number(o.crossfadeSeconds, 'g', 15));
    WriteIfChanged(settings, MusicKey, o.music);
    WriteIfChanged(settings, SpreadOverMusicKey, FromTruthValue(o.spreadOverMusic));
    WriteIfChanged(settings, AtEndKey, MovieEndText(o.atEnd));
    WriteIfChanged(settings, AdvanceKey, MovieAdvanceText(o.advance));
}

} // namespace vm
