#pragma once
// Starting the converter and waiting for it on the user-interface thread: the event loop
// keeps running, so the window repaints and takes clicks meanwhile.

#include "ConverterCommand.h"
#include "platform/Desktop.h"

#include <QString>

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

// Why a program could not be started: an error number, shown in the failure's details.
inline constexpr int StartErrorNone = 0;       // it started
inline constexpr int StartErrorNoCommand = 5;  // empty command
inline constexpr int StartErrorNotFound = 53;  // no such program
inline constexpr int StartErrorCannotRun = 75; // exists but could not be started

// What became of one run of a program.
struct RunResult {
    // StartErrorNone, or why the program could not be started.
    int startError = StartErrorNone;
    // The program's exit code (a program killed by signal s gives 128 + s); -1 when it did not
    // start.
    int exitCode = -1;
    // The signal that ended the program, 0 when it ended by itself.
    int signal = 0;
    // What the program wrote to its standard error, or why it could not be started.
    QString errorText;

    bool started() const { return startError == StartErrorNone; }
};

// A signal as the user may look it up: "signal 9 (SIGKILL)".
QString SignalText(int signal);

// One turn of the wait lasts this long unless the program ends first.
inline constexpr int TurnMilliseconds = 100;

// Starts the command's program with its arguments and returns once it has ended. When it
// cannot be started the result tells why, at once, and nothing else happens.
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

// Ends every program that RunAndWait is waiting for, at once: each is asked to stop (the
// converter then removes the movie it has not finished), and one still running after the
// grace is killed. Returns when all of them have ended; their waits see them ended.
void StopRunningTools(int graceMilliseconds = StopGraceMilliseconds);

// Counts a program among those StopRunningTools ends, for as long as this lives: RunAndWait's
// own program, and any other the window starts and waits for. Only the window's thread
// makes and ends these.
class RunningTool {
public:
    explicit RunningTool(QProcess& process);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

private:
    QProcess& process_;
};

// Waits the given seconds by the desktop's monotonic clock while the event loop runs,
// without keeping a processor busy.
void WaitSeconds(Desktop& desktop, double seconds);

// Rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

} // namespace vm
