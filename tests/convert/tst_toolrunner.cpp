// ToolProcess, RunAndWait and WaitSeconds: starting a real program (converter stand-ins),
// the start failures, the exit code and what the program wrote, the counter and creep of the
// bar, the wait.
#include "ConvertTestSupport.h"
#include "convert/ToolRunner.h"
#include "platform/QtDesktop.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;
using namespace vm::test;

namespace {
class Bar : public ProgressBarControl {
public:
    QString text = "unchanged";
    double value = -1;
    QStringList texts;
    QList<double> values;
    void setProgressText(const QString& t) override { texts << (text = t); }
    void setProgressValue(double v) override { values << (value = v); }
};

ConverterCommand Command(const QString& program, const QStringList& args = {}) {
    ConverterCommand c;
    c.program = program;
    c.arguments = args;
    c.commandLine = program;
    return c;
}

// A desktop that counts its waits and whose clock moves by a fraction of what was asked.
class SlackDesktop : public ScriptedDesktop {
public:
    int idles = 0;
    double slack = 1.0;
    void idle(int ms) override {
        ++idles;
        clock += ms / 1000.0 * slack;
    }
};
} // namespace

class TestToolRunner : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void startFailuresReturnAtOnce_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<StartError>("error");
        QTest::addColumn<int>("number"); // as the failure's details show it
        QTest::newRow("empty command") << "" << StartError::NoCommand << 5;
        QTest::newRow("no such program") << "/nonexistent/jpeg2swf" << StartError::NotFound << 53;
        QTest::newRow("not executable") << "PLAIN" << StartError::CannotRun << 75;
        QTest::newRow("a folder") << "FOLDER" << StartError::CannotRun << 75;
    }
    void startFailuresReturnAtOnce() {
        QFETCH(QString, program);
        QFETCH(StartError, error);
        QFETCH(int, number);
        if (program == "PLAIN")
            program = WriteFile(dir_.filePath("plain"), "#!/bin/sh\nexit 0\n");
        if (program == "FOLDER")
            program = dir_.path();
        TurnDesktop d;
        Bar bar;
        const RunResult result = RunAndWait(d, Command(program), &bar, "cap", 50, 4);
        QCOMPARE(result.startError, error);
        QCOMPARE(int(result.startError), number);
        QVERIFY(!result.started());
        QCOMPARE(result.exitCode, -1);
        QCOMPARE(d.turns, 0);
        QVERIFY(bar.texts.isEmpty());
        QVERIFY(bar.values.isEmpty());
        QVERIFY(!result.errorText.isEmpty());
    }

    void exitCodeAndErrorText_data() {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<int>("signal");
        QTest::newRow("success") << "WRITE" << 0 << "" << 0;
        QTest::newRow("failure with message")
            << "echo 'not a JPEG file' >&2; exit 3" << 3 << "not a JPEG file\n"
            << 0;
        QTest::newRow("silent failure") << "exit 1" << 1 << "" << 0;
        QTest::newRow("ends as if killed") << "exit 137" << 137 << "" << 0;
        QTest::newRow("killed") << "kill -9 $$" << 128 + 9 << "" << 9;
        QTest::newRow("terminated") << "kill -TERM $$" << 128 + 15 << "" << 15;
    }
    void exitCodeAndErrorText() {
        QFETCH(QString, behaviour);
        QFETCH(int, code);
        QFETCH(QString, errorText);
        QFETCH(int, signal);
        QTemporaryDir app;
        const QString converter = WriteConverter(app.path(), behaviour);
        TurnDesktop d;
        Bar bar;
        const QString out = app.filePath("o.swf");
        const RunResult result =
            RunAndWait(d, Command(converter, {"in.jpg", "-o", out}), &bar, "cap", 0, 1);
        QVERIFY(result.started());
        QCOMPARE(result.exitCode, code);
        QCOMPARE(result.signal, signal);
        QCOMPARE(result.errorText, errorText);
        QCOMPARE(QFile::exists(out), code == 0);
        // Ended within five seconds: only the final restore touched the bar.
        QCOMPARE(bar.texts, QStringList{"cap"});
        QVERIFY(bar.values.isEmpty());
    }

    // What a program writes is kept, each stream up to the limit: standard error as the
    // result's text, or both streams merged into its output in the order written (the file
    // check reads its lines from either).
    void streamsAreKept_data() {
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("separate") << false << 1024 << QByteArray("one\nthree\n") << "two\n";
        QTest::newRow("merged") << true << 1024 << QByteArray("one\ntwo\nthree\n") << "";
        QTest::newRow("cut at the limit") << false << 5 << QByteArray("one\nt") << "two\n";
        QTest::newRow("merged, cut") << true << 6 << QByteArray("one\ntw") << "";
    }
    void streamsAreKept() {
        QFETCH(bool, merged);
        QFETCH(int, limit);
        QFETCH(QByteArray, output);
        QFETCH(QString, errorText);
        // Nor does Qt complain about how the streams are read.
        QTest::failOnWarning(QRegularExpression("QProcess"));
        QTemporaryDir app;
        const QString converter = WriteConverter(
            app.path(), "echo one; sleep 0.05; echo two >&2; sleep 0.05; echo three");
        QtDesktop d;
        ToolProcess tool(merged ? ToolProcess::Streams::Merged : ToolProcess::Streams::Separate,
                         limit);
        QVERIFY(tool.start(Command(converter)));
        while (!tool.ended())
            d.idleUntil(TurnMilliseconds, [&] { return tool.ended(); });
        const RunResult result = tool.result();
        QVERIFY(result.started());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.output, output);
        QCOMPARE(result.errorText, errorText);
    }

    void signalsAreNamed_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("text");
        QTest::newRow("kill") << 9 << "signal 9 (SIGKILL)";
        QTest::newRow("segmentation fault") << 11 << "signal 11 (SIGSEGV)";
        QTest::newRow("abort") << 6 << "signal 6 (SIGABRT)";
        QTest::newRow("no such signal") << 999 << "signal 999";
    }
    void signalsAreNamed() {
        QFETCH(int, signal);
        QFETCH(QString, text);
        QCOMPARE(SignalText(signal), text);
    }

    void argumentsReachTheProgramWhole() {
        QTemporaryDir app;
        const QString converter = WriteConverter(app.path(), "");
        const QStringList args{
            "-r", "0.5", "/a b/c \"d\".jpg", "$(touch /tmp/x)", "*", "ä ö ü €.jpg",
            "",   "-o",  "/out/x y.swf"};
        ScriptedDesktop d;
        QCOMPARE(RunAndWait(d, Command(converter, args)).exitCode, 0);
        QCOMPARE(ConverterCalls(app.path()), QList<QStringList>{args});
    }

    void counterAndCreep_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("lastWaited"); // counter of the last turn before the end
        QTest::addColumn<QList<double>>("values");
        // 4 rows from 50: step round(2.5) = 2, limit round(25 + 50 - 2) = 73.
        QTest::newRow("4 rows") << 4 << 50 << "Processing: a.jpg" << 1900
                                << QList<double>{50, 52, 54, 56, 58, 60, 62,
                                                 64, 66, 68, 70, 72, 73};
        // 8 rows: step round(1.25) = 1, limit round(12.5 + 51 - 1) = 62 (half to even).
        QTest::newRow("8 rows") << 8 << 51 << "x" << 1700
                                << QList<double>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
        // 3 rows: step 3, limit round(33.33 + 33 - 3) = 63.
        QTest::newRow("3 rows") << 3 << 33 << "x" << 460 << QList<double>{33, 36, 39, 42};
        // 20 rows: the step rounds to 0 and the bar stays.
        QTest::newRow("20 rows") << 20 << 5 << "x" << 310 << QList<double>{5, 5, 5};
        // The last row of one: beyond 100.
        QTest::newRow("1 row") << 1 << 100 << "" << 160 << QList<double>{100, 110};
        // Ends before the counter shows.
        QTest::newRow("short") << 4 << 50 << "x" << -2 << QList<double>{};
    }
    void counterAndCreep() {
        QFETCH(int, rows);
        QFETCH(int, start);
        QFETCH(QString, caption);
        QFETCH(int, lastWaited);
        QFETCH(QList<double>, values);
        QTemporaryDir app;
        const QString release = app.filePath("release");
        const QString converter = WriteConverter(
            app.path(), QString("while [ ! -e '%1' ]; do sleep 0.01; done").arg(release));
        TurnDesktop d;
        d.releaseFile = release;
        // Turns 1 to 50 + lastWaited do their bar work; the next one sees the end.
        d.releaseAtTurn = 50 + lastWaited + 1;
        Bar bar;
        QCOMPARE(RunAndWait(d, Command(converter), &bar, caption, start, rows).exitCode, 0);
        QCOMPARE(d.turns, d.releaseAtTurn);
        QStringList texts;
        const QString prefix = caption.isEmpty() ? QString() : caption + ", ";
        for (int w = 0; w <= lastWaited; ++w)
            texts << prefix + "Please wait.. " + QString::number(w);
        texts << (caption.isEmpty() ? QString("Progress Bar") : caption);
        QCOMPARE(bar.texts, texts);
        QCOMPARE(bar.values, values);
        // Every turn counts a tenth of a second on the clock.
        QCOMPARE(d.clock, 1000.0 + d.turns * 0.1);
    }

    // Stopping ends the program being waited for: asked to stop, it ends; one that does not
    // listen is killed after the grace. Either way the wait sees it ended.
    void stoppingEndsTheProgramBeingWaitedFor_data() {
        QTest::addColumn<QString>("ignore");
        QTest::addColumn<int>("code");
        QTest::newRow("stops when asked") << "" << 128 + 15;
        QTest::newRow("does not listen") << "trap '' TERM;" << 128 + 9;
    }
    void stoppingEndsTheProgramBeingWaitedFor() {
        QFETCH(QString, ignore);
        QFETCH(int, code);
        QTemporaryDir app;
        const QString started = app.filePath("started");
        const QString converter = WriteConverter(
            app.path(), QString("%1 touch '%2'; exec sleep 60").arg(ignore, started));
        ScriptedDesktop d;
        d.realTime = true;
        bool stopped = false;
        d.onYield = [&] {
            if (!stopped && QFile::exists(started)) {
                stopped = true;
                StopRunningTools(200);
            }
        };
        const RunResult result = RunAndWait(d, Command(converter, {"-o", app.filePath("o.swf")}));
        QVERIFY(stopped);
        QCOMPARE(result.exitCode, code);
        StopRunningTools(200); // nothing is left to stop
    }

    void programEndIsNoticedWithoutAFullTurn() {
        // Ten programs that end at once take far less than ten turns of 100 ms.
        QtDesktop d;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(RunAndWait(d, Command("/bin/true")).exitCode, 0);
        QVERIFY2(t.elapsed() < 10 * TurnMilliseconds, qPrintable(QString::number(t.elapsed())));
    }

    void waitSecondsUsesTheMonotonicClockAndSleeps_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("slack");
        QTest::addColumn<int>("idles");
        QTest::newRow("one second") << 1000.0 << 1.0 << 1.0 << 1;
        QTest::newRow("across midnight") << 86399.5 << 1.0 << 1.0 << 1;
        QTest::newRow("fraction") << 5.0 << 0.25 << 1.0 << 1;
        QTest::newRow("early timers") << 5.0 << 1.0 << 0.9 << 5;
        QTest::newRow("nothing") << 5.0 << 0.0 << 1.0 << 0;
    }
    void waitSecondsUsesTheMonotonicClockAndSleeps() {
        QFETCH(double, from);
        QFETCH(double, seconds);
        QFETCH(double, slack);
        QFETCH(int, idles);
        SlackDesktop d;
        d.clock = from;
        d.slack = slack;
        WaitSeconds(d, seconds);
        QVERIFY(d.clock - from >= seconds - 1e-9);
        QVERIFY(d.clock - from < seconds + 0.01);
        QCOMPARE(d.idles, idles);
    }
};

QTEST_MAIN(TestToolRunner)
#include "tst_toolrunner.moc"
