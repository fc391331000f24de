#include "ConverterCommand.h"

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
    c.commandLine = quoted(converter) + QLatin1String(" -r ") + rateText + QLatin1Char(' ') +
                    argumentList + QLatin1String(" -o ") + quoted(output);
    c.program = converter;
    // The program is handed the same request with the options first and the inputs after
    // "--", so that no listed path, whatever its first character, is read as an option.
    c.arguments << QStringLiteral("-r") << rateText << QStringLiteral("-o") << output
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

} // namespace vm
