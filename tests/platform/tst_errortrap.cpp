/*
 * Checks ErrorTrap, which runs numbered steps of a procedure, turns an exception from a step into
 * one "Application Error" box with an exclamation icon, and goes on with the next step. The box
 * text is built by ErrorTrap::message from the error text, the site's location from TrapLocation
 * and the step number, and test::ScriptedDesktop records each box instead of showing it.
 * ErrorTrap::active names the trap whose step is running; RunUntrapped reports through it when
 * there is one, and a probe set by setProbe can inject a failure into a chosen step. Plain,
 * nested, yielding and untrapped cases are covered.
 */
#include "ScriptedDesktop.h"
#include "platform/Config.h"
#include "platform/ErrorTrap.h"

#include <QTest>

using namespace vm;

// Lets TrapSite be a data column.
Q_DECLARE_METATYPE(vm::TrapSite)

class TestErrorTrap : public QObject {
    Q_OBJECT
private slots:
    // The location texts the "Application Error" box shows for each trapped procedure.
    void locationNamesEachSiteExactly_data() {
        QTest::addColumn<TrapSite>("site");
        QTest::addColumn<QString>("location");
        const auto row = [](const char* name, TrapSite site, const char* location) {
            QTest::newRow(name) << site << QString::fromLatin1(location);
        };
        // Every location ends in a space, so the composed text reads the location and then "at
        // line".
        row("start-up", trapsite::Startup, "in Kestrowin2021/08/31.Form1.Form_Load ");
        row("help", trapsite::HelpButton, "in Kestrowin2021/08/31.Form1.PushButton1_Click ");
        row("output folder button", trapsite::OutputFolderButton,
            "in Kestrowin2021/08/31.Form1.PushButton2_Click ");
        row("add files", trapsite::AddFilesButton,
            "in Kestrowin2021/08/31.Form1.PushButton3_Click ");
        row("add folder", trapsite::AddFolderButton,
            "in Kestrowin2021/08/31.Form1.PushButton4_Click ");
        row("convert", trapsite::ConvertButton, "in Kestrowin2021/08/31.Form1.PushButton5_Click ");
        row("clear list", trapsite::ClearListButton,
            "in Kestrowin2021/08/31.Form1.PushButton6_Click ");
        row("samples", trapsite::SamplesButton, "in Kestrowin2021/08/31.Form1.PushButton7_Click ");
        row("many to one", trapsite::ManyToOneOption,
            "in Kestrowin2021/08/31.Form1.Option1_Click ");
        row("one to one", trapsite::OneToOneOption, "in Kestrowin2021/08/31.Form1.Option2_Click ");
        row("save to folder", trapsite::SaveToFolderOption,
            "in Kestrowin2021/08/31.Form1.Option3_Click ");
        row("save beside source", trapsite::SaveBesideSourceOption,
            "in Kestrowin2021/08/31.Form1.Option4_Click ");
        row("delay text", trapsite::DelayText, "in Kestrowin2021/08/31.Form1.Text1_Change ");
        row("output folder text", trapsite::OutputFolderText,
            "in Kestrowin2021/08/31.Form1.Text2_Change ");
        row("folder walk", trapsite::FolderWalk,
            "in Tollbrand2021/08/31.AddFolder.GetSubDirectories2016 ");
    }
    void locationNamesEachSiteExactly() {
        QFETCH(TrapSite, site);
        QFETCH(QString, location);
        QCOMPARE(TrapLocation(site), location);
    }
    void messageIsComposedExactly() {
        const QString m = ErrorTrap::message(QStringLiteral("File not found"),
                                             TrapLocation(trapsite::Startup), 138);
        // The text, CR LF, the location and the step number, then two bare carriage returns and a
        // request ending in config::SupportEmail.
        QCOMPARE(m,
                 QStringLiteral("File not found\r\nin Kestrowin2021/08/31.Form1.Form_Load at line "
                                "138\r\rPlease email screenshot of this message to ") +
                     QString::fromLatin1(config::SupportEmail));
    }

    void failingStepIsReportedOnceAndTheProcedureGoesOn() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X.Y.Z "));
        QStringList done;
        trap.run(100, [&] { done << "100"; });
        // run answers false when its step throws; that step's box is the only one, and the steps
        // before and after still run.
        const bool ok = trap.run(102, [&] { throw Failure(QStringLiteral("Type mismatch")); });
        trap.run(104, [&] { done << "104"; });
        QVERIFY(!ok);
        QCOMPARE(done, (QStringList{"100", "104"}));
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].title, QStringLiteral("Application Error"));
        QCOMPARE(d.boxes[0].icon, BoxIcon::Exclamation);
        QVERIFY(d.boxes[0].text.startsWith(
            QStringLiteral("Type mismatch\r\nin X.Y.Z at line 102\r\r")));
    }

    void failedTestGoesOnWithTheGuardedStepUnlessToldOtherwise() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X.Y.Z "));
        auto failing = []() -> bool { throw std::runtime_error("Bad file name"); };
        // When the test itself throws, test reports it and answers true so the guarded step runs;
        // FailedTest::CountsFalse makes it answer false instead.
        QVERIFY(trap.test(104, failing));
        QVERIFY(!trap.test(106, failing, FailedTest::CountsFalse));
        QCOMPARE(d.boxes.size(), 2);
        QVERIFY(d.boxes[1].text.contains(QStringLiteral("at line 106\r\r")));
    }

    void stepWithoutNumberReportsTheLastNumberedStep() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X.Y.Z "));
        trap.run(108, [] {});
        // guard takes no number, so its report carries the number of the last step run, 108.
        trap.guard([] { throw Failure(QStringLiteral("Overflow")); });
        QVERIFY(d.boxes[0].text.contains(QStringLiteral("at line 108\r\r")));
    }

    void failureDeepInsideAStepReportsThatStep() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X.Y.Z "));
        // A generic lambda passed to itself recurses five levels; the report still names step 126,
        // the step around the throw.
        auto deep = [](int n, auto& self) -> void {
            if (n == 0)
                throw Failure(QStringLiteral("File not found"));
            self(n - 1, self);
        };
        trap.run(126, [&] { deep(5, deep); });
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].text, ErrorTrap::message("File not found", "in X.Y.Z ", 126));
    }

    void aHandlerWithoutTrapReportsThroughTheRunningStep() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, TrapLocation(trapsite::Startup));
        auto handler = [&] {
            RunUntrapped(d, TrapLocation(trapsite::OutputFolderText),
                         [] { throw Failure(QStringLiteral("Disk full")); });
        };
        // Inside a running step, RunUntrapped reports under that step's location and number, and
        // the failure does not reach run, which answers true.
        QVERIFY(trap.run(132, handler)); // the step itself goes on to its end
        // Called with no step running, it reports under its own location with the number 100.
        handler();                       // outside any step: the handler's own name
        QCOMPARE(d.boxes.size(), 2);
        QCOMPARE(d.boxes[0].text,
                 ErrorTrap::message("Disk full", "in Kestrowin2021/08/31.Form1.Form_Load ", 132));
        QCOMPARE(
            d.boxes[1].text,
            ErrorTrap::message("Disk full", "in Kestrowin2021/08/31.Form1.Text2_Change ", 100));
        QCOMPARE(d.boxes[1].title, QStringLiteral("Application Error"));
        QCOMPARE(d.boxes[1].icon, BoxIcon::Exclamation);
        // active is cleared once run returns, though trap is still in scope.
        QCOMPARE(ErrorTrap::active(), nullptr);
    }

    void handlersRunWhileAStepYieldsAreOnTheirOwn() {
        test::ScriptedDesktop d;
        ErrorTrap outer(d, TrapLocation(trapsite::ConvertButton));
        // onYield fires while the step waits in d.idle.
        d.onYield = [&] {
            RunUntrapped(d, TrapLocation(trapsite::DelayText),
                         [] { throw Failure(QStringLiteral("Disk full")); });
        };
        outer.run(110, [&] {
            d.idle(100);
            QCOMPARE(ErrorTrap::active(), &outer); // back in the step after the yield
        });
        QCOMPARE(d.boxes.size(), 1);
        // A handler run during a yield reports under its own location, not the outer step's, and
        // active is back to outer afterwards.
        QVERIFY(d.boxes[0].text.contains(QStringLiteral("Form1.Text1_Change at line 100")));
    }

    void nestedTrapsReportTheirOwnSteps() {
        test::ScriptedDesktop d;
        ErrorTrap outer(d, QStringLiteral("in A "));
        outer.run(104, [&] {
            ErrorTrap inner(d, QStringLiteral("in B "));
            inner.run(150, [] { throw Failure(QStringLiteral("x")); });
            // After inner's step, active is outer again, so the outer step's own failure is
            // reported as step 104 of A, after inner's report.
            QCOMPARE(ErrorTrap::active(), &outer);
            throw Failure(QStringLiteral("y"));
        });
        QCOMPARE(d.messages(), (QStringList{ErrorTrap::message("x", "in B ", 150),
                                            ErrorTrap::message("y", "in A ", 104)}));
    }

    void theProbeFailsTheNamedStepOnly() {
        test::ScriptedDesktop d;
        QStringList seen;
        // The probe sees each test and each run with its location and step; throwing from it
        // injects a failure there.
        ErrorTrap::setProbe([&](const QString& loc, int step, ErrorTrap::ProbeKind kind) {
            seen << loc + QString::number(step) + (kind == ErrorTrap::ProbeKind::Test ? "T" : "S");
            if (step == 102 && kind == ErrorTrap::ProbeKind::Test)
                throw Failure(QStringLiteral("Injected"));
        });
        ErrorTrap trap(d, QStringLiteral("in X "));
        bool ran = false;
        // The injected failure makes test answer true although the predicate returns false, so
        // step 102 still runs.
        QVERIFY(trap.test(102, [] { return false; })); // failed test: the guarded step runs
        trap.run(102, [&] { ran = true; });
        // Cleared before the checks, so a failing check cannot leave the probe set for later
        // tests.
        ErrorTrap::setProbe({});
        QVERIFY(ran);
        QCOMPARE(seen, (QStringList{"in X 102T", "in X 102S"}));
        QCOMPARE(d.messages(), QStringList{ErrorTrap::message("Injected", "in X ", 102)});
    }

    void otherExceptionsAreReportedToo() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X "));
        trap.run(100, [] { throw std::runtime_error("Out of memory"); });
        trap.run(102, [] { throw 42; });
        // A std::exception reports its what() text; anything else reports "Unknown error".
        QCOMPARE(d.messages(), (QStringList{ErrorTrap::message("Out of memory", "in X ", 100),
                                            ErrorTrap::message("Unknown error", "in X ", 102)}));
    }
};

QTEST_GUILESS_MAIN(TestErrorTrap)
#include "tst_errortrap.moc"
