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
    // The shortest: one frame per image at the highest frame rate, 0.5 % short. Up to the
    // longest, frames per image n = ceil(FineRate256 * delay / 256) stay within the movie
    // and need a field value of at least FineRate256, where rounding it errs by 0.5 % at most.
    const double frames = double(MaxMovieFrames / images);
    return DelayRange{256.0 / (MaxRate256 * (1.0 + MaxTimingError)), 256.0 * frames / FineRate256};
}

ConverterCommand ManyToOneCommand(const QString& converter, const QString& rateText,
                                  const QStringList& inputs, const QString& output) {
    ConverterCommand c;
    QString argumentList;
    for (const QString& in : inputs)
        argumentList += Quoted(in) + QLatin1Char(' ');
    const QString skipBad = QLatin1String(SkipBadOption);
    c.commandLine = Quoted(converter) + QLatin1String(" -r ") + rateText + QLatin1Char(' ') +
                    skipBad + QLatin1Char(' ') + argumentList + QLatin1String(" -o ") +
                    Quoted(output);
    c.program = converter;
    // The program is handed the same request with the options first and the inputs after
    // "--", so that no listed path, whatever its first character, is read as an option.
    c.arguments << QStringLiteral("-r") << rateText << skipBad << QStringLiteral("-o") << output
                << QStringLiteral("--") << inputs;
    return c;
}

ConverterCommand OneToOneCommand(const QString& converter, const QString& input,
                                 const QString& output) {
    ConverterCommand c;
    c.commandLine = Quoted(converter) + QLatin1Char(' ') + Quoted(input) + QLatin1String(" -o ") +
                    Quoted(output);
    c.program = converter;
    c.arguments << QStringLiteral("-o") << output << QStringLiteral("--") << input;
    return c;
}

QString ManyToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                            const QString& firstRow, QChar sep) {
    const QString name = sep + QLatin1String(ManyToOneFileName);
    if (saveToFolder)
        return CollapseBackslashes(folderText + name, sep);
    if (beside)
        return CollapseBackslashes(GetFolderPart(firstRow, sep) + name, sep);
    return {};
}

QString OneToOneBaseName(const QString& row, QChar sep) {
    return GetFileName(StripExtension(row), sep);
}

QString OneToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                           const QString& row, const QString& previous, QChar sep) {
    const QString name = sep + OneToOneBaseName(row, sep) + QLatin1String(".swf");
    if (saveToFolder)
        return CollapseBackslashes(folderText + name, sep);
    if (beside)
        return CollapseBackslashes(GetFolderPart(row, sep) + name, sep);
    return previous;
}

QString NumberedOutputPath(const QString& output, int number) {
    const QLatin1String swf(".swf");
    const QString stem = output.endsWith(swf) ? output.chopped(swf.size()) : output;
    return stem + QStringLiteral(" (%1)").arg(number) + swf;
}

std::optional<InputLine> ReadInputLine(const QString& line) {
    static const QRegularExpression form(QStringLiteral("^jpeg2swf: \\[(\\d+)/(\\d+)\\] (.*)$"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    bool indexOk = false;
    bool countOk = false;
    InputLine read{m.captured(1).toInt(&indexOk), m.captured(2).toInt(&countOk), m.captured(3)};
    if (!indexOk || !countOk)
        return std::nullopt;
    return read;
}

LeftOutReport ReadLeftOutInputs(const QString& errorText, const QStringList& inputs) {
    LeftOutReport report;
    QSet<int> seen;
    for (QString l : errorText.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        const std::optional<InputLine> read = ReadInputLine(l);
        if (!read || read->count != inputs.size() || read->index < 1 || read->index > read->count) {
            report.otherLines << l;
            continue;
        }
        const int i = read->index;
        if (seen.contains(i))
            continue;
        seen.insert(i);
        // The path is told as the converter could write it; where it is the input as given,
        // the reason is what follows it.
        QString reason = read->rest;
        const QString prefix = inputs[i - 1] + QLatin1String(": ");
        if (reason.startsWith(prefix) && reason.size() > prefix.size())
            reason = reason.mid(prefix.size());
        report.inputs << LeftOutInput{i, reason};
    }
    return report;
}

} // namespace vm
