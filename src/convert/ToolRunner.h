#pragma once
// Starting the converter and waiting for it on the user-interface thread: the event loop
// keeps running, so the window repaints and takes clicks meanwhile.

#include "ConverterCommand.h"
#include "platform/Desktop.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace vm {

// The progress bar as the conversion drives it: a value from 0 to 100 (fractions allowed)
// and a text shown on it. It is only told; what it shows is kept by whoever drives it.
class ProgressBarControl {
public:
    virtual ~ProgressBarControl() = default;
    virtual void setProgressText(const QString& text) = 0;
    virtual void setProgressValue(double value) = 0;
};

// The bar's text while no conversion runs.
inline constexpr char IdleProgressText[] = "Progress Bar";

// Why a program could not be started; the number is shown in the failure's details.
enum class StartError {
    None = 0,       // it started
    NoCommand = 5,  // empty command
    NotFound = 53,  // no such program
    CannotRun = 75, // exists but could not be started
};

// What became of one run of a program.
struct RunResult {
    // StartError::None, or why the program could not be started.
    StartError startError = StartError::None;
    // The program's exit code (a program killed by signal s gives 128 + s); -1 when it did not
    // start.
    int exitCode = -1;
    // The signal that ended the program, 0 when it ended by itself.
    int signal = 0;
    // What the program wrote to its standard error, or why it could not be started.
    QString errorText;
    // What the program wrote to its standard output (and to its standard error, where the two
    // are merged).
    QByteArray output;

    bool started() const { return startError == StartError::None; }
};

// Why the command's program cannot be started, as far as is known without starting it: no
// command, or no such program.
std::optional<RunResult> StartProblem(const ConverterCommand& command);

// One run of a program: its standard input is empty and what it writes is kept, each stream
// up to `limit` bytes. While it lives it counts among the programs StopRunningTools ends.
// Only the window's thread makes and ends these.
class ToolProcess {
public:
    // Separate: standard error becomes the result's errorText. Merged: both streams go into
    // the result's output in the order they were written.
    enum class Streams { Separate, Merged };

    ToolProcess(Streams streams, qsizetype limit);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // Starts the command's program with its arguments; false when it could not be started,
    // and then the result tells why.
    bool start(const ConverterCommand& command);
    // Not running (any more).
    bool ended() const;
    // Ends the program at once and waits for it.
    void kill();
    // What became of the run, once it has ended or could not be started.
    RunResult result();

private:
    std::unique_ptr<QProcess> process_;
    const qsizetype limit_;
    QByteArray output_;
    QByteArray errors_;
    std::optional<RunResult> startFailure_;
};

// A signal as the user may look it up: "signal 9 (SIGKILL)".
QString SignalText(int signal);

// One turn of a wait for programs lasts this long unless one ends first.
inline constexpr int TurnMilliseconds = 100;

// Runs the command's program as a ToolProcess (standard error in the result's errorText) and
// returns once it has ended. When it cannot be started the result tells why, at once, and
// nothing else happens.
//
// With a bar: after 50 turns (about 5 s) its text becomes caption, ", " (when the caption is
// not empty), "Please wait.. " and a counter of further turns; every 150 turns after that
// the bar creeps by a tenth of one row's share from startValue, never reaching the next
// row's value. At the end the bar's text is the caption again, or IdleProgressText.
RunResult RunAndWait(Desktop& desktop, const ConverterCommand& command,
                     ProgressBarControl* bar = nullptr, const QString& caption = {},
                     int startValue = 0, int rowCount = 1);

// How long a program that was asked to stop may take before it is killed.
inline constexpr int StopGraceMilliseconds = 1000;

// Ends every program a ToolProcess runs (RunAndWait's and the file check's), at once: each is
// asked to stop (the converter then removes the movie it has not finished), and one still
// running after the grace is killed. Returns when all of them have ended; their waits see
// them ended.
void StopRunningTools(int graceMilliseconds = StopGraceMilliseconds);

// Waits the given seconds by the desktop's monotonic clock while the event loop runs,
// without keeping a processor busy.
void WaitSeconds(Desktop& desktop, double seconds);

// Rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

} // namespace vm
