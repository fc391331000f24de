// The main window at sizes other than its own: larger (the list and the controls across the
// window grow, nothing overlaps), smaller (the list gives up height, then the form scrolls and
// every control can still be reached and clicked); and the keyboard: the Tab order, the access
// keys, Enter in the delay box and the focus on the empty list.
#include "ConvertTestSupport.h"
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "platform/AppInfo.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vm;

namespace {

struct Fixture {
    QTemporaryDir dir;
    test::ScriptedDesktop desktop;
    std::unique_ptr<test::RecordingSettings> store;
    std::unique_ptr<MainWindow> window;

    Fixture() {
        QDir().mkpath(dir.filePath("app"));
        SetApplicationFolder(dir.filePath("app"));
        store = std::make_unique<test::RecordingSettings>(dir.filePath("store/s.conf"));
        window = std::make_unique<MainWindow>(desktop, *store);
        window->Form_Load();
    }
    MainWindow& w() { return *window; }
    bool show() {
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    void resize(int width, int height) {
        window->resize(width, height);
        QCoreApplication::processEvents();
    }
};

// The places as laid out, before the window is shown or resized.
std::map<QWidget*, QRect> placesOf(MainWindow& w) {
    std::map<QWidget*, QRect> out;
    for (const auto& [name, c] : test::NamedControls(w))
        out[c] = c->geometry();
    return out;
}

// The access key of a caption: the letter after a single '&'.
QChar AccessKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::UseTemporarySettings(); }
    void cleanup() { SetApplicationFolder({}); }

    // --- Size ---------------------------------------------------------------------------

    void atItsOwnSizeTheWindowIsAsLaidOutAndResizable() {
        Fixture f;
        MainWindow& w = f.w();
        const auto laidOut = placesOf(w);
        QVERIFY(f.show());
        QCOMPARE(w.size(), w.form().designSize());
        for (const auto& [c, place] : laidOut)
            QCOMPARE(c->geometry(), place);
        QVERIFY(!w.form().verticalBar()->isVisible());
        QVERIFY(!w.form().horizontalBar()->isVisible());
        // Resizable, so the window manager's maximise button has something to do.
        QVERIFY(w.minimumSize().width() < w.width() && w.minimumSize().height() < w.height());
        QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!w.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    }

    void aLargerWindowGrowsTheListAndTheRows_data() {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("wider") << 200 << 0;
        QTest::newRow("taller") << 0 << 150;
        QTest::newRow("both, odd") << 301 << 201;
    }
    void aLargerWindowGrowsTheListAndTheRows() {
        QFETCH(int, dw);
        QFETCH(int, dh);
        Fixture f;
        MainWindow& w = f.w();
        auto was = placesOf(w);
        const int column = test::ListView1(w)->columnWidth(0);
        QVERIFY(f.show());
        f.resize(w.width() + dw, w.height() + dh);
        QCOMPARE(w.size(), w.form().designSize() + QSize(dw, dh));
        QVERIFY(!w.form().verticalBar()->isVisible());

        // The list takes the extra width and height, and its column the extra width.
        QCOMPARE(test::ListView1(w)->geometry(), was[test::ListView1(w)].adjusted(0, 0, dw, dh));
        QCOMPARE(test::ListView1(w)->columnWidth(0), column + dw);
        // Controls across the window grow; what lies below the list moves down.
        for (QWidget* c : {test::PushButton1(w)})
            QCOMPARE(c->geometry(), was[c].adjusted(0, 0, dw, 0));
        for (QWidget* c :
             {static_cast<QWidget*>(test::Frame1(w)), static_cast<QWidget*>(test::Frame5(w)),
              static_cast<QWidget*>(test::PushButton5(w)),
              static_cast<QWidget*>(test::ProgressBar1(w))})
            QCOMPARE(c->geometry(), was[c].adjusted(0, 0, dw, 0).translated(0, dh));
        QCOMPARE(test::Frame2(w)->geometry(), was[test::Frame2(w)].adjusted(0, 0, dw, 0));
        QCOMPARE(test::Text2(w)->geometry(), was[test::Text2(w)].adjusted(0, 0, dw, 0));
        QCOMPARE(test::PushButton2(w)->geometry(), was[test::PushButton2(w)].translated(dw, 0));
        // The two buttons of a row share the width and keep their gap; the right one ends
        // where the list ends.
        for (auto [left, right] : {std::pair{test::PushButton3(w), test::PushButton4(w)},
                                   std::pair{test::PushButton6(w), test::PushButton7(w)}}) {
            QCOMPARE(left->x(), was[left].x());
            QCOMPARE(left->y(), was[left].y() + dh);
            QCOMPARE(right->x() - left->geometry().right(), was[right].x() - was[left].right());
            QCOMPARE(right->geometry().right(), test::ListView1(w)->geometry().right());
            QVERIFY(std::abs(left->width() - right->width()) <= 1);
        }
        // What lies inside the frames stays where it was.
        for (QWidget* c :
             {static_cast<QWidget*>(test::Option1(w)), static_cast<QWidget*>(test::Label1(w)),
              static_cast<QWidget*>(test::Text1(w)), static_cast<QWidget*>(test::Option2(w)),
              static_cast<QWidget*>(test::Option3(w)), static_cast<QWidget*>(test::Option4(w))})
            QCOMPARE(c->geometry(), was[c]);
        const QString overlap = test::FirstOverlap(w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));

        // Back to its own size, everything is where it was laid out.
        f.resize(w.form().designSize().width(), w.form().designSize().height());
        for (const auto& [c, place] : was)
            QCOMPARE(c->geometry(), place);
        QCOMPARE(test::ListView1(w)->columnWidth(0), column);
    }

    void aLowerWindowTakesHeightFromTheListFirst() {
        Fixture f;
        MainWindow& w = f.w();
        auto was = placesOf(w);
        QVERIFY(f.show());
        const QSize design = w.form().designSize();
        f.resize(design.width(), design.height() - 40);
        QVERIFY(!w.form().verticalBar()->isVisible());
        QCOMPARE(test::ListView1(w)->height(), was[test::ListView1(w)].height() - 40);
        QCOMPARE(test::ProgressBar1(w)->geometry(), was[test::ProgressBar1(w)].translated(0, -40));
        QVERIFY(w.rect().contains(test::ProgressBar1(w)->geometry()));
        const QString overlap = test::FirstOverlap(w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    void aWindowTooSmallScrollsAndEveryControlCanBeClicked_data() {
        QTest::addColumn<QSize>("less"); // taken from the window's own size
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("across");
        // Sized before it is shown, as a window opens on a small screen: the form is laid out
        // while no widget counts as visible, and must still leave the scroll bars their room.
        QTest::addColumn<bool>("beforeShown");
        for (const bool before : {false, true}) {
            const char* when = before ? ", opened so" : "";
            QTest::addRow("low%s", when) << QSize(0, 280) << true << false << before;
            QTest::addRow("a little narrow%s", when) << QSize(5, 0) << false << false << before;
            QTest::addRow("narrow%s", when) << QSize(150, 0) << false << true << before;
            QTest::addRow("low and narrow%s", when) << QSize(200, 300) << true << true << before;
        }
    }
    void aWindowTooSmallScrollsAndEveryControlCanBeClicked() {
        QFETCH(QSize, less);
        QFETCH(bool, down);
        QFETCH(bool, across);
        QFETCH(bool, beforeShown);
        Fixture f;
        MainWindow& w = f.w();
        const QSize size = w.form().designSize() - less;
        w.setMinimumSize(0, 0);
        if (beforeShown)
            w.resize(size);
        QVERIFY(f.show());
        if (!beforeShown)
            f.resize(size.width(), size.height());
        QCOMPARE(w.size(), size);
        QCOMPARE(w.form().verticalBar()->isVisible(), down);
        QCOMPARE(w.form().horizontalBar()->isVisible(), across);
        const QString overlap = test::FirstOverlap(w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
        for (const auto& [name, c] : test::NamedControls(w)) {
            const QString why = test::CannotBeClicked(w, c);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }

        // The wheel over the form scrolls it (a control that does not take the wheel hands
        // it on to the form, and the form to the scroll area it lies in: Qt passes a wheel
        // on so only when it comes from the window system, so here it goes to the scroll
        // area's viewport); "Start Converting" then takes a click of the mouse at the place
        // where it shows.
        if (down || across) {
            QScrollBar* bar = down ? w.form().verticalBar() : w.form().horizontalBar();
            bar->setValue(0);
            const QPoint at(4, 4);
            QCOMPARE(w.childAt(at), w.form().surface());
            QWidget* viewport = w.form().surface()->parentWidget();
            QWheelEvent wheel(viewport->mapFrom(&w, at), w.mapToGlobal(at), {},
                              down ? QPoint(0, -120) : QPoint(-120, 0), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QVERIFY(bar->value() > 0);
            if (!down) {
                // Only sideways: the plain wheel scrolls sideways too.
                bar->setValue(0);
                QWheelEvent plain(viewport->mapFrom(&w, at), w.mapToGlobal(at), {}, QPoint(0, -120),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &plain);
                QVERIFY(bar->value() > 0);
            }
        }
        QVERIFY(test::CannotBeClicked(w, test::PushButton5(w)).isEmpty());
        const QPoint middle = test::InWindow(w, test::PushButton5(w)).center();
        QWidget* under = w.childAt(middle);
        QCOMPARE(under, static_cast<QWidget*>(test::PushButton5(w)));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&w, middle));
        QTRY_COMPARE(f.desktop.messages(), QStringList{"No files added."});
    }

    // On a window too low for the form, the progress bar comes into view as a run starts.
    void aRunBringsTheProgressBarIntoView() {
        Fixture f;
        MainWindow& w = f.w();
        test::WriteConverter(f.dir.filePath("app"));
        QVERIFY(f.show());
        w.setMinimumSize(0, 0);
        f.resize(w.form().designSize().width(), 250);
        QVERIFY(w.form().verticalBar()->isVisible());
        QDir().mkpath(f.dir.filePath("out"));
        test::Text2(w)->setText(f.dir.filePath("out") + "/");
        w.fileList().append(test::WriteFile(f.dir.filePath("a.jpg"), "JPEG"));
        w.form().verticalBar()->setValue(0);
        auto barShows = [&] {
            return test::ShownArea(w).contains(test::InWindow(w, test::ProgressBar1(w)));
        };
        QVERIFY(!barShows());
        bool shownDuringTheRun = false;
        f.desktop.onYield = [&] { shownDuringTheRun = shownDuringTheRun || barShows(); };
        test::PushButton5(w)->click();
        f.desktop.onYield = nullptr;
        QVERIFY(shownDuringTheRun);
        QVERIFY(barShows());
    }

    void theFocusScrollsItsControlIntoView() {
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.show());
        w.setMinimumSize(0, 0);
        f.resize(w.form().designSize().width(), 250);
        QVERIFY(w.form().verticalBar()->isVisible());
        test::PushButton1(w)->setFocus(Qt::TabFocusReason);
        // Tab down to "Start Converting", the last control: each one shows when it has the
        // focus.
        for (int i = 0; i < 20 && QApplication::focusWidget() != test::PushButton5(w); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(test::ShownArea(w).contains(test::InWindow(w, now)),
                     qPrintable(test::NameOf(w, now)));
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(test::PushButton5(w)));
        QVERIFY(w.form().verticalBar()->value() > 0);
        // Back up to "Help" with Shift+Tab.
        for (int i = 0; i < 20 && QApplication::focusWidget() != test::PushButton1(w); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(test::PushButton1(w)));
        QVERIFY(test::ShownArea(w).contains(test::InWindow(w, test::PushButton1(w))));
    }

    void theWindowOpensAtWhatFits_data() {
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("expected"); // 0 stands for the laid-out size
        QTest::newRow("plenty") << QSize(1920, 1040) << QSize(0, 0);
        QTest::newRow("exactly") << QSize(536, 586) << QSize(0, 0);
        QTest::newRow("low screen") << QSize(960, 540) << QSize(0, 540);
        QTest::newRow("small screen") << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("unknown") << QSize() << QSize(0, 0);
    }
    void theWindowOpensAtWhatFits() {
        QFETCH(QSize, room);
        QFETCH(QSize, expected);
        const QSize want(expected.width() ? expected.width() : 536,
                         expected.height() ? expected.height() : 586);
        QCOMPARE(FormLayout::fitting(QSize(536, 586), room), want);
    }

    // --- Keyboard -----------------------------------------------------------------------

    void tabGoesFromTopToBottom_data() {
        QTest::addColumn<bool>("oneToOneNextToSource");
        QTest::addColumn<QStringList>("order");
        // Of two option buttons, Tab stops at the selected one; the arrow keys move between
        // them. A disabled folder frame is passed over.
        QTest::newRow("as first started")
            << false << QStringList{"PushButton1", "ListView1",   "PushButton3", "PushButton4",
                                    "PushButton6", "PushButton7", "Option1",     "Text1",
                                    "PushButton8", "Option3",     "Text2",       "PushButton2",
                                    "PushButton5"};
        QTest::newRow("one to one, next to the source")
            << true << QStringList{"PushButton1", "ListView1",   "PushButton3", "PushButton4",
                                   "PushButton6", "PushButton7", "Text1",       "PushButton8",
                                   "Option2",     "Option4",     "PushButton5"};
    }
    void tabGoesFromTopToBottom() {
        QFETCH(bool, oneToOneNextToSource);
        QFETCH(QStringList, order);
        Fixture f;
        MainWindow& w = f.w();
        if (oneToOneNextToSource) {
            test::Option2(w)->setChecked(true);
            test::Option4(w)->setChecked(true);
        }
        QVERIFY(f.show());
        test::PushButton1(w)->setFocus(Qt::TabFocusReason);
        QStringList seen{test::NameOf(w, QApplication::focusWidget())};
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == test::PushButton1(w))
                break;
            seen << test::NameOf(w, QApplication::focusWidget());
        }
        QCOMPARE(seen, order);
        QVERIFY(f.desktop.boxes.isEmpty()); // the delay box held a number all along
    }

    void everyButtonHasItsOwnAccessKey() {
        Fixture f;
        MainWindow& w = f.w();
        QMap<QChar, QString> keys;
        const QList<QWidget*> buttons{
            test::PushButton1(w), test::PushButton2(w), test::PushButton3(w), test::PushButton4(w),
            test::PushButton5(w), test::PushButton6(w), test::PushButton7(w), test::PushButton8(w),
            test::Option1(w),     test::Option2(w),     test::Option3(w),     test::Option4(w),
            test::Label1(w)};
        for (QWidget* c : buttons) {
            const QString caption = qobject_cast<QAbstractButton*>(c)
                                        ? qobject_cast<QAbstractButton*>(c)->text()
                                        : test::Label1(w)->text();
            const QChar key = AccessKey(caption);
            QVERIFY2(!key.isNull(), qPrintable(caption + " has no access key"));
            QVERIFY2(!keys.contains(key),
                     qPrintable(caption + " and " + keys.value(key) + " share " + key));
            keys.insert(key, caption);
        }
    }

    void anAccessKeyDoesWhatItsControlDoes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+S Start Converting") << int(Qt::Key_S) << "PushButton5";
        QTest::newRow("Alt+C Clear List") << int(Qt::Key_C) << "PushButton6";
        QTest::newRow("Alt+A Add JPG File(s)") << int(Qt::Key_A) << "PushButton3";
        QTest::newRow("Alt+F Add All") << int(Qt::Key_F) << "PushButton4";
        QTest::newRow("Alt+. the folder button") << int(Qt::Key_Period) << "PushButton2";
        QTest::newRow("Alt+E one to one") << int(Qt::Key_E) << "Option2";
        QTest::newRow("Alt+O next to the source") << int(Qt::Key_O) << "Option4";
        QTest::newRow("Alt+D the delay box") << int(Qt::Key_D) << "Text1";
        QTest::newRow("Alt+P Movie Options") << int(Qt::Key_P) << "PushButton8";
    }
    void anAccessKeyDoesWhatItsControlDoes() {
        QFETCH(int, key);
        QFETCH(QString, control);
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.show());
        test::PushButton1(w)->setFocus(Qt::TabFocusReason);
        QWidget* target = nullptr;
        for (const auto& [name, c] : test::NamedControls(w))
            if (name == control)
                target = c;
        QVERIFY(target);
        std::unique_ptr<QSignalSpy> clicked;
        if (auto* b = qobject_cast<QAbstractButton*>(target))
            clicked = std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
        QTest::keyClick(&w, Qt::Key(key), Qt::AltModifier);
        if (auto* option = qobject_cast<QRadioButton*>(target))
            QTRY_VERIFY(option->isChecked());
        else if (clicked)
            QTRY_COMPARE(clicked->count(), 1);
        else
            QTRY_VERIFY(target->hasFocus());
    }

    void enterInTheDelayBoxChecksIt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complains");
        QTest::newRow("letters") << "abc" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("number") << "2.5" << false;
    }
    void enterInTheDelayBoxChecksIt() {
        QFETCH(QString, text);
        QFETCH(bool, complains);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.show());
        test::Text1(w)->setFocus(Qt::TabFocusReason);
        test::Text1(w)->setText(text);
        QTest::keyClick(test::Text1(w), Qt::Key_Return);
        QTest::qWait(30);
        QCOMPARE(f.desktop.messages(),
                 complains ? QStringList{"Must be a numeric entry."} : QStringList{});
        QVERIFY(test::Text1(w)->hasFocus());
        // Leaving afterwards checks again, as before.
        f.desktop.clear();
        QTest::keyClick(test::Text1(w), Qt::Key_Tab);
        QTest::qWait(30);
        QCOMPARE(f.desktop.messages().size(), complains ? 1 : 0);
    }

    void theFocusShowsOnTheEmptyList() {
        Fixture f;
        MainWindow& w = f.w();
        QVERIFY(f.show());
        QCOMPARE(test::ListView1(w)->model()->rowCount(), 0);
        test::PushButton1(w)->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage without = test::ListView1(w)->grab().toImage();
        QTest::keyClick(test::PushButton1(w), Qt::Key_Tab);
        QVERIFY(test::ListView1(w)->hasFocus());
        const QImage with = test::ListView1(w)->grab().toImage();
        QVERIFY(without != with);
        // The ring is drawn in the highlight colour inside the list's edge.
        const QColor ring =
            test::ListView1(w)->palette().color(QPalette::Active, QPalette::Highlight);
        const QPoint edge = test::ListView1(w)->viewport()->mapTo(
            test::ListView1(w), QPoint(1, test::ListView1(w)->viewport()->height() / 2));
        const qreal dpr = with.devicePixelRatio();
        QCOMPARE(with.pixelColor((edge * dpr)).rgb(), ring.rgb());
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
