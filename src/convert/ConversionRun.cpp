#include "ConversionRun.h"

#include "fs/Paths.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"

#include <QLocale>
#include <cmath>

namespace vm {

namespace {

const QString ProgressBarText = QStringLiteral("Progress Bar");
const QString ProcessingText = QStringLiteral("Processing: ");

// Clears the busy flag however the run ends.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

// The details of a failed one to one run name this many files at most.
constexpr qsizetype MaxFailureNotes = 50;

bool IsStartFailure(int code) {
    return code >= StartFailureBase && code < StartFailureBase + 0x10000;
}

// What went wrong with one converter run, for the details of the failure box.
QString FailureNote(const QString& subject, int code, const QString& errorText,
                    const QString& output) {
    QString note = subject + QLatin1Char('\n');
    const QString message = errorText.trimmed();
    if (IsStartFailure(code)) {
        note += QStringLiteral("The converter could not be started (error %1): %2")
                    .arg(code - StartFailureBase)
                    .arg(message);
        return note;
    }
    if (code != 0)
        note += QStringLiteral("The converter ended with exit code %1.").arg(code);
    else
        note += QStringLiteral("The converter wrote no output file %1.").arg(output);
    if (!message.isEmpty())
        note += QLatin1Char('\n') + message;
    return note;
}

class Run {
public:
    Run(Desktop& desktop, ErrorTrap& trap, const FileListModel& list, ConversionControls& controls)
        : desktop_(desktop), trap_(trap), list_(list), c_(controls) {}

    void start();

private:
    void manyToOne();
    void oneToOne();
    void say(const QString& text, const QString& details = {}) {
        desktop_.messageBox(text, ApplicationTitle(), BoxIcon::None, details);
    }
    // Steps 1 to 5 of a row of either mode: pointer, row text, bar, one yield.
    QString showRow(int i, int firstStep);
    int runConverter(const ConverterCommand& command, QString& errorText);
    void resetBar(int number);

    Desktop& desktop_;
    ErrorTrap& trap_;
    const FileListModel& list_;
    ConversionControls& c_;
    // The run counts busy from its first row to the reset of the bar; a folder walk that
    // overlaps it keeps its own count.
    BusyHold busy_{desktop_};
};

void Run::start() {
    if (trap_.test(102, [&] { return list_.RowCount() == 0; })) {
        trap_.guard([&] { say(QStringLiteral("No files added.")); });
        return;
    }
    if (trap_.test(104, [&] {
            return !IsDirectory(c_.Text2Text()).value_or(false) && !c_.Option4Selected();
        })) {
        trap_.guard(
            [&] { say(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return;
    }
    bool many = false;
    bool one = false;
    trap_.run(106, [&] {
        many = c_.Option1Selected();
        one = !many && c_.Option2Selected();
    });
    if (many)
        manyToOne();
    else if (one)
        oneToOne();
}

QString Run::showRow(int i, int firstStep) {
    QString row;
    trap_.run(firstStep, [&] { busy_.hold(); });
    trap_.run(firstStep + 2, [&] { row = list_.RowText(i); });
    trap_.run(firstStep + 4,
              [&] { c_.SetProgressValue(double(i) / double(list_.RowCount()) * 100.0); });
    trap_.run(firstStep + 6, [&] { c_.SetProgressText(ProcessingText + GetFileName(row)); });
    trap_.run(firstStep + 8, [&] { desktop_.processEvents(); });
    return row;
}

int Run::runConverter(const ConverterCommand& command, QString& errorText) {
    return RunAndWait(desktop_, command, &c_, c_.ProgressText(),
                      int(RoundHalfEven(c_.ProgressValue())), list_.RowCount(), &errorText);
}

void Run::resetBar(int number) {
    trap_.run(number, [&] { busy_.release(); });
    trap_.guard([&] { c_.SetProgressValue(0); });
    trap_.guard([&] { c_.SetProgressText(ProgressBarText); });
}

void Run::manyToOne() {
    // The delay is read once, by the user's rules, for the check and for the rate.
    std::optional<double> delay;
    bool tooSmall = false;
    trap_.run(108, [&] {
        delay = ReadDelay(c_.Text1Text());
        if (!delay)
            throw Failure(QStringLiteral("Type mismatch"));
        tooSmall = !(*delay > 0);
    });
    if (tooSmall) {
        trap_.guard([&] {
            say(QStringLiteral("You must enter a delay greater than zero otherwise there will no "
                               "time to \"see\" the results."));
        });
        return;
    }

    QString output;
    trap_.run(110, [&] {
        output = ManyToOneOutputPath(c_.Option3Selected(), c_.Option4Selected(), c_.Text2Text(),
                                     list_.RowText(1));
    });
    QStringList inputs;
    int n = 0;
    trap_.run(112, [&] { n = list_.RowCount(); });
    for (int i = 1; i <= n; ++i) {
        const QString row = showRow(i, 114);
        trap_.run(124, [&] { inputs << row; });
        // Each name stays on the bar for a second.
        trap_.run(126, [&] { WaitSeconds(desktop_, 1); });
    }

    ConverterCommand command;
    trap_.run(128, [&] {
        // An entry that is no number counts as 0 here, and the rate is 1 divided by it.
        if (!delay)
            throw Failure(QStringLiteral("Division by zero"));
        const double rate = 1.0 / *delay;
        if (!std::isfinite(rate))
            throw Failure(QStringLiteral("Overflow"));
        command =
            ManyToOneCommand(ConverterPath(ApplicationFolder()), RateText(rate), inputs, output);
    });
    int code = -1;
    QString errorText;
    trap_.run(130, [&] { code = runConverter(command, errorText); });
    resetBar(132);
    // Success is the converter's own success and the movie on disk.
    if (trap_.test(134, [&] { return code == 0 && FileExists(output); }))
        trap_.guard([&] { say(QStringLiteral("Done.\r\rSWF file created: ") + output); });
    else
        trap_.guard([&] {
            say(QStringLiteral("Conversion failed."), FailureNote(output, code, errorText, output));
        });
}

void Run::oneToOne() {
    QString output;
    QStringList failures;
    int failed = 0;
    int n = 0;
    trap_.run(140, [&] { n = list_.RowCount(); });
    for (int i = 1; i <= n; ++i) {
        const QString row = showRow(i, 142);
        trap_.run(152, [&] {
            output = OneToOneOutputPath(c_.Option3Selected(), c_.Option4Selected(), c_.Text2Text(),
                                        row, output);
        });
        ConverterCommand command;
        trap_.run(154, [&] {
            command = OneToOneCommand(ConverterPath(ApplicationFolder()), row, output);
        });
        int code = -1;
        QString errorText;
        trap_.run(156, [&] { code = runConverter(command, errorText); });
        bool ok = false;
        trap_.run(158, [&] { ok = code == 0 && FileExists(output); });
        if (!ok) {
            ++failed;
            if (failures.size() < MaxFailureNotes)
                failures << FailureNote(row, code, errorText, output);
        }
    }
    resetBar(160);
    if (failed > 0) {
        trap_.run(162, [&] {
            QString details = failures.join(QStringLiteral("\n\n"));
            if (failed > failures.size())
                details += QStringLiteral("\n\n... and %1 more files that failed.")
                               .arg(failed - failures.size());
            say(QStringLiteral("Conversion failed."), details);
        });
        return;
    }
    trap_.run(164, [&] {
        if (c_.Option3Selected())
            say(QStringLiteral("Done.\r\rOutput SWF files are located in ") + c_.Text2Text());
        else if (c_.Option4Selected())
            say(QStringLiteral("Done.\r\rOutput SWF files are located in folder of original "
                               "files"));
    });
}

} // namespace

std::optional<double> ReadDelay(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void RunConversion(Desktop& desktop, ErrorTrap& trap, const FileListModel& list,
                   ConversionControls& controls, bool& busy) {
    trap.step(100);
    if (busy)
        return;
    BusyScope scope(busy);
    Run(desktop, trap, list, controls).start();
}

} // namespace vm
