#pragma once
// The converter's command line, in both of its forms: the text as it is composed for the
// record, and the program with its argument vector, which is what gets started. Nothing
// is ever handed to a shell or parsed back out of the text.
//
//   many to one:  "<converter>" -r <rate> "<in 1>" ... "<in n>"  -o "<folder>/output.swf"
//   one to one:   "<converter>" "<in>" -o "<folder>/<name>.swf"

#include "fs/Paths.h"

#include <QString>
#include <QStringList>

namespace vm {

inline constexpr char ConverterFileName[] = "jpeg2swf";
inline constexpr char ManyToOneFileName[] = "output.swf";

struct ConverterCommand {
    QString commandLine;
    QString program;
    QStringList arguments;

    bool isEmpty() const { return program.isEmpty(); }
};

// The converter in the application folder: the folder as it comes, the separator, the name.
QString ConverterPath(const QString& applicationFolder, QChar sep = NativeSeparator);

// Images per second as text: up to 15 significant digits, no trailing zeros, "." as the
// decimal point whatever the user's locale (the converter reads it).
QString RateText(double rate);

ConverterCommand ManyToOneCommand(const QString& converter, const QString& rateText,
                                  const QStringList& inputs, const QString& output);
ConverterCommand OneToOneCommand(const QString& converter, const QString& input,
                                 const QString& output);

// Where the results go. saveToFolder: the folder box's option; beside: next to the source.
// With neither, many to one has no output path and one to one keeps the previous one.
QString ManyToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                            const QString& firstRow, QChar sep = NativeSeparator);
// The image's name without extension: the extension is cut from the whole path first.
QString OneToOneBaseName(const QString& row, QChar sep = NativeSeparator);
QString OneToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                           const QString& row, const QString& previous,
                           QChar sep = NativeSeparator);

} // namespace vm
