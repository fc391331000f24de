// The main window on the screen it opens on: where the screen has room, exactly as laid out;
// otherwise no larger than the screen's available area, and every control can still be reached
// and clicked, "Start Converting" and the progress bar included. ctest runs this once per screen
// (size and scale) of tests/app/tests.cmake; it prints the window's size against the screen's.
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "platform/AppInfo.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vm;

class TestScreenFit : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    test::ScriptedDesktop desktop_;
    std::unique_ptr<test::RecordingSettings> store_;
    std::unique_ptr<MainWindow> window_;

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        QDir().mkpath(dir_.filePath("app"));
        SetApplicationFolder(dir_.filePath("app"));
        store_ = std::make_unique<test::RecordingSettings>(dir_.filePath("store/s.conf"));
        window_ = std::make_unique<MainWindow>(desktop_, *store_);
        window_->Form_Load();
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanupTestCase() {
        window_.reset();
        SetApplicationFolder({});
    }

    void theWindowFitsTheScreen() {
        MainWindow& w = *window_;
        QScreen* screen = w.screen();
        const QRect available = screen->availableGeometry();
        const qreal scale = w.devicePixelRatioF();
        const QSize design = w.form().designSize();
        auto pixels = [scale](const QSize& s) {
            // Logical sizes are the pixels divided by the scale, rounded.
            return QStringLiteral("%1x%2")
                .arg(std::floor(s.width() * scale))
                .arg(std::floor(s.height() * scale));
        };
        qInfo("screen %s pixels at scale %g, %s available to windows (%dx%d logical); window "
              "%s pixels (%dx%d logical), laid out for %s; scrolls down: %s",
              qPrintable(pixels(screen->geometry().size())), scale,
              qPrintable(pixels(available.size())), available.width(), available.height(),
              qPrintable(pixels(w.size())), w.width(), w.height(), qPrintable(pixels(design)),
              w.form().verticalBar()->isVisible() ? "yes" : "no");

        QVERIFY2(available.contains(w.frameGeometry()),
                 qPrintable(test::Text(w.frameGeometry()) + " does not fit into " +
                            test::Text(available)));
        if (available.width() >= design.width() && available.height() >= design.height()) {
            QCOMPARE(w.size(), design);
            QVERIFY(!w.form().verticalBar()->isVisible());
        } else {
            // The window's frame fits too (this platform draws one pixel around a window).
            const QSize frame = w.frameGeometry().size() - w.size();
            QCOMPARE(w.size(), design.boundedTo(available.size() - frame));
        }
        QVERIFY(!w.form().horizontalBar()->isVisible());
        const QString overlap = test::FirstOverlap(w);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
    }

    void everyControlCanBeReachedAndClicked() {
        MainWindow& w = *window_;
        for (const auto& [name, c] : test::NamedControls(w)) {
            const QString why = test::CannotBeClicked(w, c);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            // Within the screen, too.
            const QRect onScreen(c->mapToGlobal(QPoint(0, 0)), c->size());
            QVERIFY2(w.screen()->availableGeometry().contains(onScreen), qPrintable(name));
        }
        // "Start Converting" takes the click where it shows: with the empty list, its run
        // says so.
        QVERIFY(test::CannotBeClicked(w, test::PushButton5(w)).isEmpty());
        const QPoint middle = test::InWindow(w, test::PushButton5(w)).center();
        QWidget* under = w.childAt(middle);
        QCOMPARE(under, static_cast<QWidget*>(test::PushButton5(w)));
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&w, middle));
        QTRY_COMPARE(desktop_.messages(), QStringList{"No files added."});
    }
};

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
