// The player window on the converter's movies: the first picture, the next after its time,
// "show all" in the background colour, crossfades that fade, a show that waits for a click,
// the viewer's keys, the box for what it cannot show, the pictures decoded at the size shown.
#include "ScriptedDesktop.h"
#include "SwfBuild.h"
#include "TestEnv.h"
#include "extras/PlayerWindow.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

class TestPlayerWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList images_;

    QString Convert(const QString& name, const QStringList& options) {
        return test::ConvertImages(dir_.filePath(name), options, images_);
    }
    // The colour at a point of what the window shows.
    static QColor At(PlayerWindow& w, QPoint p) { return w.grab().toImage().pixelColor(p); }
    static QColor Centre(PlayerWindow& w) { return At(w, w.rect().center()); }
    static bool Near(QColor a, QColor b, int tolerance = 24) {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
               qAbs(a.blue() - b.blue()) <= tolerance;
    }
    static std::unique_ptr<PlayerWindow> Play(const QString& path, test::ScriptedDesktop& d) {
        auto movie = std::make_shared<const SwfMovie>(
            SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
        auto w = std::make_unique<PlayerWindow>(std::move(movie), path, d);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()))
            return nullptr;
        return w;
    }

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        images_ = test::WriteRedGreenBlue(dir_.path(), {{320, 240}, {320, 240}, {320, 240}}, 95);
        QCOMPARE(images_.size(), 3);
    }

    // The first picture, then the second once its time has come, not before; the title names
    // the file; the window has the movie's size.
    void playsAtItsRate() {
        test::ScriptedDesktop d;
        auto w = Play(Convert("two a second.swf", {"-r", "2"}), d);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("two a second.swf - Velmarrow"));
        QCOMPARE(w->size(), QSize(320, 240));
        QVERIFY(Near(Centre(*w), Qt::red));
        d.clock += 0.49;
        w->advance();
        QVERIFY(Near(Centre(*w), Qt::red));
        d.clock += 0.02;
        w->advance();
        QVERIFY(Near(Centre(*w), Qt::green));
        // Late by two frames: the frame between is skipped, the time kept.
        d.clock += 1.0;
        w->advance();
        QCOMPARE(w->playhead().Frame(), size_t(0));
        QCOMPARE(w->framesSkipped(), 1L);
        QCOMPARE(w->framesDue(), 3L);
    }

    // Scaled to the window keeping the proportions, the rest in the background colour; each
    // picture decoded at the size it is shown.
    void showAll() {
        test::ScriptedDesktop d;
        auto w = Play(Convert("bg.swf", {"-r", "2", "-b", "FFFF00"}), d);
        QVERIFY(w);
        w->resize(640, 200);
        QCOMPARE(w->stageRect(), QRectF(186 + 2.0 / 3, 0, 266 + 2.0 / 3, 200));
        QVERIFY(Near(At(*w, {50, 100}), Qt::yellow));
        QVERIFY(Near(At(*w, {320, 100}), Qt::red));
        const auto draws = w->draws(0);
        QCOMPARE(draws.size(), size_t(1));
        QCOMPARE(draws[0].key.size, QSize(267, 200));
        QVERIFY(!draws[0].rotated);
    }

    // A crossfade shows both pictures half way through.
    void crossfade() {
        test::ScriptedDesktop d;
        auto w = Play(Convert("fade.swf", {"-r", "0.5", "--crossfade", "1"}), d);
        QVERIFY(w);
        d.clock += 18.5 / 12; // half way through the fade's 12 frames
        w->advance();
        const QColor c = Centre(*w);
        QVERIFY2(c.red() > 60 && c.green() > 60 && c.blue() < 40, qPrintable(c.name()));
    }

    // A show the viewer moves on waits; a click outside the stage does nothing, on it goes
    // on; Right goes on, Left back; the keys the movie answers are the movie's.
    void waitsForTheViewer() {
        test::ScriptedDesktop d;
        auto w = Play(Convert("click.swf", {"-r", "1", "--advance", "click"}), d);
        QVERIFY(w);
        w->resize(640, 240);
        d.clock += 10;
        w->advance();
        QVERIFY(Near(Centre(*w), Qt::red));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(20, 120));
        QVERIFY(Near(Centre(*w), Qt::red));
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(320, 120));
        QVERIFY(Near(Centre(*w), Qt::green));
        QTest::keyClick(w.get(), Qt::Key_Right);
        QVERIFY(Near(Centre(*w), Qt::blue));
        QTest::keyClick(w.get(), Qt::Key_Left);
        QVERIFY(Near(Centre(*w), Qt::green));
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(Near(Centre(*w), Qt::blue));
        QVERIFY(!w->paused());
    }

    // The viewer's keys on a timed show: Space pauses, Left/Right step a picture when paused,
    // End to the last, Home to the first, Escape closes.
    void viewerKeys() {
        test::ScriptedDesktop d;
        auto w = Play(Convert("keys.swf", {"-r", "0.5", "--crossfade", "1"}), d);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_Right); // playing: no step
        QVERIFY(Near(Centre(*w), Qt::red));
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(w->paused());
        d.clock += 10;
        w->advance();
        QVERIFY(Near(Centre(*w), Qt::red));
        QTest::keyClick(w.get(), Qt::Key_Right);
        QVERIFY(Near(Centre(*w), Qt::green));
        QTest::keyClick(w.get(), Qt::Key_End);
        QVERIFY(Near(Centre(*w), Qt::blue));
        QTest::keyClick(w.get(), Qt::Key_Home);
        QVERIFY(Near(Centre(*w), Qt::red));
        QTest::keyClick(w.get(), Qt::Key_Left);
        QVERIFY(Near(Centre(*w), Qt::blue));
        QTest::keyClick(w.get(), Qt::Key_Space);
        QVERIFY(!w->paused());
        QPointer<PlayerWindow> p(w.get());
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }

    // A movie it cannot show: one box that names the part and where Ruffle is; no window.
    void cannotShow_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        test::SwfBuild as3(10, 10, 1);
        as3.Tag(69, QByteArray::fromHex("08000000"));
        as3.ShowFrame();
        as3.End();
        QTest::addRow("ActionScript 3")
            << as3.Bytes() << "cannot show a part of this movie: ActionScript 3 program code.";
        test::SwfBuild cut(10, 10, 1);
        cut.ShowFrame();
        cut.End();
        QTest::addRow("cut") << cut.Bytes().left(20) << "cannot show this movie: it is cut short";
    }
    void cannotShow() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString path = test::WriteFile(dir_.filePath("bad.swf"), bytes);
        test::ScriptedDesktop d;
        QVERIFY(!PlayerWindow::Open(path, d));
        QCOMPARE(d.boxes.size(), 1);
        QVERIFY2(d.boxes[0].text.contains(says), qPrintable(d.boxes[0].text));
        QVERIFY(d.boxes[0].text.endsWith("https://ruffle.rs/downloads"));
        QCOMPARE(d.boxes[0].icon, BoxIcon::Exclamation);
    }

    // A compressed movie cut short after its first frame: it opens at its first picture; once
    // its reading comes to the cut, the box, and the window closes.
    void compressedCutAfterItsFirstFrame() {
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many << images_;
        QFile f(Convert("cut later.swf", QStringList{"-r", "2", "-z"} << many));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        const QString path =
            test::WriteFile(dir_.filePath("cut later.swf"), whole.left(whole.size() / 2));
        test::ScriptedDesktop d;
        auto w = Play(path, d);
        QVERIFY(w);
        QVERIFY(Near(Centre(*w), Qt::red));
        QTRY_COMPARE(d.boxes.size(), 1);
        QVERIFY2(d.boxes[0].text.contains("cannot show this movie: it is cut short"),
                 qPrintable(d.boxes[0].text));
        QVERIFY(!w->isVisible());
    }

    // The movie file cut short by another program while it plays: the window plays on, each
    // picture as it was or, cut off before it was decoded, the background; no fault, no box.
    void fileCutWhilePlaying_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("keepsAll"); // a compressed movie is read into a file of its own
        QTest::addRow("uncompressed") << QStringList{"-r", "2", "-b", "FFFF00"} << false;
        QTest::addRow("compressed") << QStringList{"-r", "2", "-b", "FFFF00", "-z"} << true;
    }
    void fileCutWhilePlaying() {
        QFETCH(QStringList, options);
        QFETCH(bool, keepsAll);
        test::ScriptedDesktop d;
        const QString path = dir_.filePath(QTest::currentDataTag() + QStringLiteral(".swf"));
        QStringList many;
        for (int i = 0; i < 8; ++i)
            many << images_;
        QVERIFY(test::RunConverter(QStringList(options) << many << "-o" << path));
        auto w = Play(path, d);
        QVERIFY(w);
        QVERIFY(Near(Centre(*w), Qt::red));
        w->movie().Finish();
        QVERIFY(QFile::resize(path, 0));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        int background = 0;
        for (int i = 1; i < 24; ++i) {
            d.clock += 0.5;
            w->advance();
            const QColor c = Centre(*w);
            background += Near(c, Qt::yellow);
            QVERIFY2(Near(c, colours[i % 3]) || Near(c, Qt::yellow), qPrintable(c.name()));
        }
        QCOMPARE(background > 0, !keepsAll);
        QCOMPARE(w->framesShown(), 24L);
        QCOMPARE(d.boxes.size(), 0);
    }

    // However long the movie, only a few pictures stay decoded.
    void fewPicturesKept() {
        test::ScriptedDesktop d;
        QStringList many;
        for (int i = 0; i < 8; ++i)
            many << images_;
        const QString out = dir_.filePath("long.swf");
        QVERIFY(test::RunConverter(QStringList{"-r", "4"} << many << "-o" << out));
        auto w = Play(out, d);
        QVERIFY(w);
        for (int i = 0; i < 24; ++i) {
            d.clock += 0.25;
            w->advance();
            w->repaint();
            QVERIFY(w->pictures().Held() <= 8);
        }
        QCOMPARE(w->framesShown(), 25L);
    }
};

QTEST_MAIN(TestPlayerWindow)
#include "tst_playerwindow.moc"
