#include "ScriptedDesktop.h"
#include "platform/Config.h"
#include "platform/ErrorTrap.h"

#include <QTest>

using namespace vm;

class TestErrorTrap : public QObject {
    Q_OBJECT
private slots:
    void messageIsComposedExactly() {
        const QString m =
            ErrorTrap::message(QStringLiteral("File not found"),
                               QStringLiteral("in Kestrowin2021/08/31.Form1.Form_Load "), 138);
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
        QVERIFY(trap.test(104, failing));
        QVERIFY(!trap.test(106, failing, false));
        QCOMPARE(d.boxes.size(), 2);
        QVERIFY(d.boxes[1].text.contains(QStringLiteral("at line 106\r\r")));
    }

    void stepWithoutNumberReportsTheLastNumberedStep() {
        test::ScriptedDesktop d;
        ErrorTrap trap(d, QStringLiteral("in X.Y.Z "));
        trap.run(108, [] {});
        trap.guard([] { throw Failure(QStringLiteral("Overflow")); });
        QVERIFY(d.boxes[0].text.contains(QStringLiteral("at line 108\r\r")));
    }
};

QTEST_GUILESS_MAIN(TestErrorTrap)
#include "tst_errortrap.moc"
