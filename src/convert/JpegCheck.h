#pragma once
// "Remove Files That Are Not JPEG Images": the converter checks each listed file exactly as
// a conversion would (jpeg2swf --check), and the rows it refuses leave the list.

#include "ConverterCommand.h"
#include "filelist/FileListModel.h"
#include "platform/Desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vm {

// jpeg2swf --check -- FILE...
ConverterCommand CheckCommand(const QString& converter, const QStringList& files);

// One refused file of a check: its 1-based place among the files checked and the line the
// converter wrote about it.
struct CheckFailure {
    int position = 0;
    QString line;
};

// Reads the converter's lines "jpeg2swf: [i/n] PATH: REASON"; lines of any other form, and
// places outside 1..fileCount, are passed over.
QList<CheckFailure> ParseCheckOutput(const QByteArray& output, int fileCount);

struct CheckOutcome {
    bool checked = false;         // every file was checked (exit 0 or 1)
    QList<CheckFailure> failures; // positions among all files given
    QString error;                // why the check could not be done
};

// Runs the check over the files, in batches that keep each command line short, while the
// event loop keeps running.
CheckOutcome CheckFiles(Desktop& desktop, const QString& converter, const QStringList& files);

// The whole action on the list: checks every row (the window shows the wait pointer
// meanwhile), removes every row whose file was refused and names them in a box.
void RemoveNonJpegRows(FileListModel& list, Desktop& desktop, const QString& converter);

// Texts of the boxes.
QString RemovedRowsMessage(const QStringList& removed);
inline constexpr char AllJpegMessage[] = "Every file in the list is a JPEG image.";

} // namespace vm
