#pragma once
// "Remove Files That Are Not JPEG Images": the converter checks each listed file exactly as
// a conversion would (jpeg2swf --check), and the rows it refuses leave the list.

#include "ConverterCommand.h"
#include "ToolRunner.h"
#include "filelist/FileListModel.h"
#include "platform/Desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vm {

// jpeg2swf --check -- FILE...
ConverterCommand CheckCommand(const QString& converter, const QStringList& files);

// One refused file of a check: its place among the files checked, from 0, and why, in the
// converter's words without the path.
struct CheckFailure {
    int position = 0;
    QString reason;
};

// Reads the converter's lines "jpeg2swf: [i/n] PATH: REASON" about the files it was given;
// lines of any other form, other counts and places outside 1..n are passed over.
QList<CheckFailure> ParseCheckOutput(const QByteArray& output, const QStringList& files);

// The files one converter process checks: files[first] and the count - 1 after it.
struct CheckBatch {
    qsizetype first = 0;
    qsizetype count = 0;
    friend bool operator==(const CheckBatch&, const CheckBatch&) = default;
};
// The files in order, cut for `workers` processes at a time: some batches per process, so
// that the work spreads evenly and the bar moves often, each with a short command line.
QList<CheckBatch> CheckBatches(const QStringList& files, int workers);

struct CheckOutcome {
    bool checked = false;         // every file was checked
    QList<CheckFailure> failures; // by position among all files given, in order
    QString error;                // why the check could not be done
};

// Checks the files with as many converter processes at a time as the machine has cores
// (or `workers`), while the event loop keeps running. The bar, when given, counts the files
// checked and is left at "Progress Bar" afterwards.
CheckOutcome CheckFiles(Desktop& desktop, const QString& converter, const QStringList& files,
                        ProgressBarControl* bar = nullptr, int workers = 0);

// The whole action on the list: checks every row (the window shows the wait pointer
// meanwhile and the bar counts), removes every row whose file was refused and names them in
// a box, with one line per file, its path and the reason, in the details.
void RemoveNonJpegRows(FileListModel& list, Desktop& desktop, const QString& converter,
                       ProgressBarControl* bar = nullptr);

// A refusal of a file that starts out as a JPEG image but cannot be used (damaged, cut off,
// a kind no player shows), as against a file that is no JPEG image at all.
bool IsDamagedJpegReason(const QString& reason);

// The bar's text while the files are checked.
QString CheckingText(qsizetype done, qsizetype total);
inline constexpr char AllJpegMessage[] = "Every file in the list is a JPEG image.";

} // namespace vm
