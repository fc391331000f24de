// The window's busy state: long work counted in and out, the wait pointer from the first in to
// the last out, and a piece of work counted once however often it holds.
#include "ScriptedDesktop.h"
#include "filelist/BusyHold.h"
#include "filelist/BusyState.h"

#include <QTest>

using namespace vm;
using test::ScriptedDesktop;

class TestBusyState : public QObject {
    Q_OBJECT
private slots:
    // A conversion and a folder walk overlap; the walk ends first, inside the conversion.
    void overlappingWorkIsBusyUntilTheLastEnds() {
        ScriptedDesktop desktop;
        BusyState busy(desktop);
        BusyHold conversion(busy);
        conversion.hold();
        {
            BusyHold walk(busy);
            walk.hold();
            QVERIFY(busy.isBusy());
        }
        QVERIFY(busy.isBusy());
        QCOMPARE(desktop.pointer(), Pointer::Wait);
        // Every row of the run holds again: the wait pointer shows anew over the hand that
        // took its place, and the run still counts once.
        desktop.setPointer(Pointer::Custom);
        conversion.hold();
        QCOMPARE(desktop.pointer(), Pointer::Wait);
        conversion.release();
        QVERIFY(!busy.isBusy());
        conversion.release();
        busy.endBusy(); // an end too many counts for nothing
        busy.beginBusy();
        QVERIFY(busy.isBusy());
        busy.endBusy();
        QVERIFY(!busy.isBusy());
        QCOMPARE(desktop.pointerHistory,
                 (QList<Pointer>{Pointer::Wait, Pointer::Wait, Pointer::Custom, Pointer::Wait,
                                 Pointer::Default, Pointer::Wait, Pointer::Default}));
    }

    // The wait pointer shown by something else does not make the window busy, nor does a
    // conversion run that has no row under way.
    void onlyHeldWorkIsBusy() {
        ScriptedDesktop desktop;
        BusyState busy(desktop);
        desktop.setPointer(Pointer::Wait);
        busy.setConverting(true);
        QVERIFY(!busy.isBusy());
        QVERIFY(busy.converting());
        busy.setConverting(false);
        QVERIFY(!busy.converting());
    }
};

QTEST_GUILESS_MAIN(TestBusyState)
#include "tst_busystate.moc"
