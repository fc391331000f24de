#include "ConverterCommand.h"

#include <QRegularExpression>
#include <QSet>

namespace vm {

namespace {
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

QString ConverterPath(const QString& applicationFolder, QChar sep) {
    return applicationFolder + sep + QLatin1String(ConverterFileName);
}

QString RateText(double rate) {
    // 'g' never groups digits and always writes '.'.
    return QString::number(rate, 'g', 15);
}

ConverterCommand ManyToOneCommand(const QString& converter, const QString& rateText,
                                  const QStringList& inputs, const QString& output) {
    ConverterCommand c;
    QString argumentList;
    for (const QString& in : inputs)
        argumentList += quoted(in) + QLatin1Char(' ');
    const QString skipBad = QLatin1String(SkipBadOption);
    c.commandLine = quoted(converter) + QLatin1String(" -r ") + rateText + QLatin1Char(' ') +
                    skipBad + QLatin1Char(' ') + argumentList + QLatin1String(" -o ") +
                    quoted(output);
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
    c.commandLine = quoted(converter) + QLatin1Char(' ') + quoted(input) + QLatin1String(" -o ") +
                    quoted(output);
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

LeftOutReport ReadLeftOutInputs(const QString& errorText, const QStringList& inputs) {
    static const QRegularExpression line(QStringLiteral("^jpeg2swf: \\[(\\d+)/(\\d+)\\] (.*)$"));
    LeftOutReport report;
    QSet<int> seen;
    for (QString l : errorText.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (l.trimmed().isEmpty())
            continue;
        const QRegularExpressionMatch m = line.match(l);
        bool iOk = false;
        bool nOk = false;
        const int i = m.hasMatch() ? m.captured(1).toInt(&iOk) : 0;
        const int n = m.hasMatch() ? m.captured(2).toInt(&nOk) : 0;
        if (!iOk || !nOk || n != inputs.size() || i < 1 || i > n) {
            report.otherLines << l;
            continue;
        }
        if (seen.contains(i))
            continue;
        seen.insert(i);
        // The path is told as the converter could write it; where it is the input as given,
        // the reason is what follows it.
        QString reason = m.captured(3);
        const QString prefix = inputs[i - 1] + QLatin1String(": ");
        if (reason.startsWith(prefix) && reason.size() > prefix.size())
            reason = reason.mid(prefix.size());
        report.inputs << LeftOutInput{i, reason};
    }
    return report;
}

} // namespace vm
