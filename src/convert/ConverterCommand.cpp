#include "ConverterCommand.h"

#include "platform/AppInfo.h"
#include "platform/Quoted.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace vm {

QString ConverterPath() {
    return InApplicationFolder(QLatin1String(ConverterFileName));
}

QString RateText(double rate) {
    // 'g' never groups digits and always writes '.'.
    return QString::number(rate, 'g', 15);
}

namespace {
// The frame rate field is frames per second times 256, 1 to 65535; a time within 0.5 % counts.
constexpr double MaxRate256 = 65535.0;
constexpr double MaxTimingError = 0.005;
// Frames per image at the lowest field value that is at least this large shows every delay
// within the allowed error.
constexpr double FineRate256 = 0.5 / MaxTimingError;
} // namespace

bool MovieCarriesRate(double rate, qsizetype images) {
    if (!(rate > 0) || !std::isfinite(rate) || images <= 0 || images > MaxMovieFrames)
        return false;
    const double highest = MaxRate256 * (1.0 + MaxTimingError);
    if (256.0 * rate > highest)
        return false;
    // The converter takes the fewest frames per image that fit; the movie then needs that
    // many frames per image, so no more than this are worth trying.
    const qsizetype frames = MaxMovieFrames / images;
    for (qsizetype n = 1; n <= frames; ++n) {
        const double ideal = 256.0 * double(n) * rate;
        if (ideal > highest)
            return false;
        for (double candidate : {std::floor(ideal), std::ceil(ideal)}) {
            const double k = double(quint32(std::fmin(MaxRate256, std::fmax(1.0, candidate))));
            if (std::fabs(256.0 * double(n) * rate / k - 1.0) <= MaxTimingError)
                return true;
        }
    }
    return false;
}

std::optional<DelayRange> CarriedDelays(qsizetype images) {
    if (images <= 0 || images > MaxMovieFrames)
        return std::nullopt;
    const qsizetype frames = MaxMovieFrames / images;
    // Up to FineRate256 / 256 seconds per frame, some field value of at least FineRate256 errs
    // by 0.5 % at most, and frames per image n = ceil(FineRate256 * delay / 256) stay within
    // the movie up to this delay.
    double longest = 256.0 * double(frames) / FineRate256;
    // Above it, n frames at field value k show delays from 256 n / k / 1.005 to
    // 256 n / k / 0.995; the range goes on while one of them starts inside it. The largest n / k
    // that starts inside reaches furthest; k goes up to frames / x, about FineRate256 at most.
    for (;;) {
        const double x = longest * (1.0 + MaxTimingError) / 256.0;
        double largest = 0;
        for (qsizetype k = 1;; ++k) {
            const double n = std::fmin(std::floor(x * double(k)), double(frames));
            largest = std::fmax(largest, n / double(k));
            if (x * double(k) >= double(frames))
                break;
        }
        const double reach = 256.0 * largest / (1.0 - MaxTimingError);
        if (!(reach > longest * (1.0 + 1e-12)))
            break;
        longest = reach;
    }
    return DelayRange{256.0 / (MaxRate256 * (1.0 + MaxTimingError)), longest};
}

bool DelayFromMusic(const MovieOptions& movie) {
    return movie.spreadOverMusic && !movie.music.isEmpty();
}

QStringList MovieArguments(const MovieOptions& movie, bool manyToOne) {
    const MovieOptions plain;
    QStringList a;
    if (!movie.size.isEmpty())
        a << QStringLiteral("-W") << QString::number(movie.size.width()) << QStringLiteral("-H")
          << QString::number(movie.size.height());
    if (movie.fit != plain.fit)
        a << QStringLiteral("--fit") << MovieFitText(movie.fit);
    if (movie.background.isValid() && movie.background.rgb() != plain.background.rgb())
        a << QStringLiteral("-b") << ColourText(movie.background);
    if (!manyToOne)
        return a;
    if (movie.crossfadeSeconds > 0)
        a << QStringLiteral("--crossfade") << RateText(movie.crossfadeSeconds);
    if (!movie.music.isEmpty())
        a << QStringLiteral("--audio") << movie.music;
    if (DelayFromMusic(movie))
        a << QStringLiteral("--spread-over-audio");
    if (movie.atEnd != plain.atEnd)
        a << QStringLiteral("--end") << MovieEndText(movie.atEnd);
    if (movie.advance != plain.advance)
        a << QStringLiteral("--advance") << MovieAdvanceText(movie.advance);
    return a;
}

namespace {
// The options as the command's text shows them: the music's path between double quotes.
QString OptionsText(const QStringList& options) {
    QString text;
    for (qsizetype i = 0; i < options.size(); ++i) {
        const bool path = i > 0 && options[i - 1] == QLatin1String("--audio");
        text += (path ? Quoted(options[i]) : options[i]) + QLatin1Char(' ');
    }
    return text;
}
} // namespace

ConverterCommand ManyToOneCommand(const QString& converter, const QString& rateText,
                                  const QStringList& inputs, const QString& output,
                                  const MovieOptions& movie) {
    ConverterCommand c;
    QString argumentList;
    for (const QString& in : inputs)
        argumentList += Quoted(in) + QLatin1Char(' ');
    const QString skipBad = QLatin1String(SkipBadOption);
    const QStringList options = MovieArguments(movie, true);
    const QString rate =
        rateText.isEmpty() ? QString() : QLatin1String("-r ") + rateText + QLatin1Char(' ');
    c.commandLine = Quoted(converter) + QLatin1Char(' ') + rate + skipBad + QLatin1Char(' ') +
                    OptionsText(options) + argumentList + QLatin1String(" -o ") + Quoted(output);
    c.program = converter;
    // The program is handed the same request with the options first and the inputs after
    // "--", so that no listed path, whatever its first character, is read as an option.
    if (!rateText.isEmpty())
        c.arguments << QStringLiteral("-r") << rateText;
    c.arguments << skipBad << options << QStringLiteral("-o") << output << QStringLiteral("--")
                << inputs;
    return c;
}

ConverterCommand OneToOneCommand(const QString& converter, const QString& input,
                                 const QString& output, const MovieOptions& movie) {
    ConverterCommand c;
    const QStringList options = MovieArguments(movie, false);
    c.commandLine = Quoted(converter) + QLatin1Char(' ') + OptionsText(options) + Quoted(input) +
                    QLatin1String(" -o ") + Quoted(output);
    c.program = converter;
    c.arguments << options << QStringLiteral("-o") << output << QStringLiteral("--") << input;
    return c;
}

QString ManyToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                            const QString& firstRow, QChar sep) {
    const QString name = sep + QLatin1String(ManyToOneFileName);
    if (saveToFolder)
        return CollapseSeparators(folderText + name, sep);
    if (beside)
        return CollapseSeparators(GetFolderPart(firstRow, sep) + name, sep);
    return {};
}

QString OneToOneBaseName(const QString& row, QChar sep) {
    return GetFileName(StripExtension(row), sep);
}

QString OneToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                           const QString& row, const QString& previous, QChar sep) {
    const QString name = sep + OneToOneBaseName(row, sep) + QLatin1String(".swf");
    if (saveToFolder)
        return CollapseSeparators(folderText + name, sep);
    if (beside)
        return CollapseSeparators(GetFolderPart(row, sep) + name, sep);
    return previous;
}

QString NumberedOutputPath(const QString& output, int number) {
    const QLatin1String swf(".swf");
    const QString stem = output.endsWith(swf) ? output.chopped(swf.size()) : output;
    return stem + QStringLiteral(" (%1)").arg(number) + swf;
}

std::optional<InputLine> ReadInputLine(const QString& line, qsizetype inputs) {
    static const QRegularExpression form(QStringLiteral("^jpeg2swf: \\[(\\d+)/(\\d+)\\] (.*)$"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    bool indexOk = false;
    bool countOk = false;
    const int place = m.captured(1).toInt(&indexOk);
    const int count = m.captured(2).toInt(&countOk);
    if (!indexOk || !countOk || count != inputs || place < 1 || place > count)
        return std::nullopt;
    // The converter counts its inputs from 1, the program from 0.
    return InputLine{place - 1, m.captured(3)};
}

QString ConverterEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

QString ConverterUnescaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('\\') || next == QLatin1Char('n') || next == QLatin1Char('t') ||
            next == QLatin1Char('r')) {
            out += next == QLatin1Char('n')   ? QChar(u'\n')
                   : next == QLatin1Char('t') ? QChar(u'\t')
                   : next == QLatin1Char('r') ? QChar(u'\r')
                                              : next;
            ++i;
            continue;
        }
        // The converter writes two lower-case hex digits.
        auto digit = [&](qsizetype at) {
            const char16_t d = at < text.size() ? text[at].unicode() : u' ';
            if (d >= u'0' && d <= u'9')
                return d - u'0';
            if (d >= u'a' && d <= u'f')
                return d - u'a' + 10;
            return -1;
        };
        const int high = next == QLatin1Char('x') ? digit(i + 2) : -1;
        const int low = high >= 0 ? digit(i + 3) : -1;
        const int code = high * 16 + low;
        if (low >= 0 && (code < 0x20 || code == 0x7F)) {
            out += QChar(code);
            i += 3;
            continue;
        }
        out += c;
    }
    return out;
}

QString InputReason(const InputLine& line, const QString& input) {
    for (const QString& path : {ConverterEscaped(input), input}) {
        const QString prefix = path + QLatin1String(": ");
        if (line.rest.startsWith(prefix) && line.rest.size() > prefix.size())
            return ConverterUnescaped(line.rest.mid(prefix.size()));
    }
    return ConverterUnescaped(line.rest);
}

LeftOutReport ReadLeftOutInputs(const QString& errorText, const QStringList& inputs) {
    LeftOutReport report;
    QSet<int> seen;
    for (QString l : errorText.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        const std::optional<InputLine> read = ReadInputLine(l, inputs.size());
        if (!read) {
            report.otherLines << ConverterUnescaped(l);
            continue;
        }
        const int i = read->index;
        if (seen.contains(i))
            continue;
        seen.insert(i);
        report.inputs << LeftOutInput{i, InputReason(*read, inputs[i])};
    }
    return report;
}

} // namespace vm
