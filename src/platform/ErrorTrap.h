#pragma once
// The error trap: one mechanism for every procedure whose steps are numbered.
//
//   ErrorTrap trap(desktop, "in Kestrowin2021/08/31.Form1.Form_Load ");
//   trap.run(100, [&] { ApplySkin(...); });
//   if (trap.test(104, [&] { return FileExists(cursor); }))   // a failed test goes on
//       trap.run(106, [&] { desktop.loadCustomPointer(cursor); }); // with the guarded step
//
// A failing step shows one "Application Error" box naming the location and the step in
// force, then the procedure goes on with its next step.

#include "Desktop.h"
#include "Failure.h"

#include <QString>
#include <exception>
#include <utility>

namespace vm {

class ErrorTrap {
public:
    ErrorTrap(Desktop& desktop, QString location)
        : desktop_(desktop), location_(std::move(location)) {}

    // Records the step now in progress.
    void step(int number) { step_ = number; }
    int currentStep() const { return step_; }
    const QString& location() const { return location_; }

    // Runs one step under the trap; false when it failed (and was reported).
    template <class F> bool run(int number, F&& f) {
        step_ = number;
        return guard(std::forward<F>(f));
    }
    // Runs a step that carries no number of its own: the step in force is reported.
    template <class F> bool guard(F&& f) {
        try {
            f();
            return true;
        } catch (const Failure& e) {
            report(e.description());
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("Unknown error"));
        }
        return false;
    }
    // The test of a conditional. A failed test is reported and answers onFailure: true goes
    // on with the guarded step; false where the guarded step would only end the procedure.
    template <class F> bool test(int number, F&& f, bool onFailure = true) {
        bool answer = onFailure;
        run(number, [&] { answer = f(); });
        return answer;
    }

    // Shows the "Application Error" box for a failure of the step in force.
    void report(const QString& description);

    // The box's text: description, CR LF, location, "at line ", step, CR CR, request.
    static QString message(const QString& description, const QString& location, int step);

private:
    Desktop& desktop_;
    QString location_;
    int step_ = 100;
};

} // namespace vm
