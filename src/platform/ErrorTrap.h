#pragma once
// The error trap: one mechanism for every procedure whose steps are numbered.
//
//   ErrorTrap trap(desktop, TrapLocation(trapsite::Startup));
//   trap.run(100, [&] { ApplySkin(...); });
//   if (trap.test(104, [&] { return FileExists(cursor); }))   // a failed test goes on
//       trap.run(106, [&] { desktop.loadCustomPointer(cursor); }); // with the guarded step
//
// A failing step shows one "Application Error" box naming the location and the step in
// force, then the procedure goes on with its next step.
//
// Handlers without a trap of their own (the option and text handlers) hand their failures
// to ReportUntrapped: while a trapped procedure runs a step (start-up setting a text box,
// for example) that step's trap reports it, otherwise the handler's own location is named.

#include "Desktop.h"
#include "Failure.h"
#include "TrapLocation.h"

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace vm {

// What the failed test of a conditional answers: true goes on with the guarded step; false
// where the guarded step would only end the procedure.
enum class FailedTest { CountsTrue, CountsFalse };

class ErrorTrap {
public:
    enum class ProbeKind { Step, Test };

    ErrorTrap(Desktop& desktop, QString location)
        : desktop_(desktop), location_(std::move(location)) {}
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Records the step now in progress.
    void step(int number) { step_ = number; }

    // Runs one step under the trap; false when it failed (and was reported).
    template <class F> bool run(int number, F&& f) {
        step_ = number;
        return guard(std::forward<F>(f));
    }
    // Runs a step that carries no number of its own: the step in force is reported.
    template <class F> bool guard(F&& f, ProbeKind kind = ProbeKind::Step) {
        Active active(this);
        try {
            probe(kind);
            f();
            return true;
        } catch (const Failure& e) {
            report(e.description());
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QString::fromLatin1(errors::UnknownError));
        }
        return false;
    }
    // The test of a conditional. A failed test is reported and answers as failed says.
    template <class F> bool test(int number, F&& f, FailedTest failed = FailedTest::CountsTrue) {
        bool answer = failed == FailedTest::CountsTrue;
        step_ = number;
        guard([&] { answer = f(); }, ProbeKind::Test);
        return answer;
    }

    // Shows the "Application Error" box for a failure of the step in force.
    void report(const QString& description);

    // The box's text: description, CR LF, location, "at line ", step, CR CR, request.
    static QString message(const QString& description, const QString& location, int step);

    // The trap whose step is running right now, if any (the innermost one).
    static ErrorTrap* active();

    // While events are processed inside a step (a yield to the event loop), other handlers
    // run on their own account: no trap is active for them.
    class Suspend {
    public:
        Suspend();
        ~Suspend();
        Suspend(const Suspend&) = delete;
        Suspend& operator=(const Suspend&) = delete;

    private:
        ErrorTrap* saved_;
    };

    // A probe called at the start of every step and test of every trap, before its work.
    // When it throws, that step fails as if its work had failed. For fault-injection in
    // tests; empty in the program.
    using Probe = std::function<void(const QString& location, int step, ProbeKind kind)>;
    static void setProbe(Probe probe);

private:
    void probe(ProbeKind kind);

    // Marks this trap as the active one while a step runs.
    class Active {
    public:
        explicit Active(ErrorTrap* t);
        ~Active();
        Active(const Active&) = delete;
        Active& operator=(const Active&) = delete;

    private:
        ErrorTrap* previous_;
    };

    Desktop& desktop_;
    QString location_;
    int step_ = 100;
};

// A failure in a handler without a trap: reported by the trap of the step in progress when
// a trapped procedure is running, otherwise in the same box under the handler's own
// location with step 100. The handler then goes on.
void ReportUntrapped(Desktop& desktop, const QString& location, const QString& description);

// Runs a handler's work; a failure goes to ReportUntrapped.
template <class F> void RunUntrapped(Desktop& desktop, const QString& location, F&& f) {
    try {
        f();
    } catch (const Failure& e) {
        ReportUntrapped(desktop, location, e.description());
    } catch (const std::exception& e) {
        ReportUntrapped(desktop, location, QString::fromUtf8(e.what()));
    }
}

} // namespace vm
