#pragma once
// Starting the converter and waiting for it on the user-interface thread: the event loop
// keeps running, so the window repaints and takes clicks meanwhile.

#include "ConverterCommand.h"
#include "platform/Desktop.h"

#include <QString>

namespace vm {

// The progress bar as the conversion drives it: a value from 0 to 100 (fractions allowed)
// and a text shown on it.
class ProgressBarControl {
public:
    virtual ~ProgressBarControl() = default;
    virtual QString ProgressText() const = 0;
    virtual void SetProgressText(const QString& text) = 0;
    virtual double ProgressValue() const = 0;
    virtual void SetProgressValue(double value) = 0;
};

// A start that failed comes back as this base plus an error number.
inline constexpr int StartFailureBase = -2147221504; // 0x80040000 as a signed 32-bit value
inline constexpr int StartErrorNoCommand = 5;        // empty command
inline constexpr int StartErrorNotFound = 53;        // no such program
inline constexpr int StartErrorCannotRun = 75;       // exists but could not be started

// One turn of the wait lasts this long unless the program ends first.
inline constexpr int TurnMilliseconds = 100;

// Starts the command's program with its arguments and returns once it has ended, with its
// exit code (a program killed by signal s gives 128 + s). When it cannot be started the
// result is StartFailureBase plus an error number, at once, and nothing else happens.
//
// With a bar: after 50 turns (about 5 s) its text becomes caption, ", " (when the caption is
// not empty), "Please wait.. " and a counter of further turns; every 150 turns after that
// the bar creeps by a tenth of one row's share from startValue, never reaching the next
// row's value. At the end the bar's text is the caption again, or "Progress Bar".
//
// errorText, when given, receives what the program wrote to its standard error (or why it
// could not be started).
int RunAndWait(Desktop& desktop, const ConverterCommand& command, ProgressBarControl* bar = nullptr,
               const QString& caption = {}, int startValue = 0, int rowCount = 1,
               QString* errorText = nullptr);

// Waits the given seconds by the desktop's monotonic clock while the event loop runs,
// without keeping a processor busy.
void WaitSeconds(Desktop& desktop, double seconds);

// Rounds to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

} // namespace vm
