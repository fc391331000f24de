// "Preview Slideshow": the stage of the movie, stepping, pausing, the typed delay; the movie's
// options: each picture placed as the converter places it, the crossfade, the end, the advance.
#include "ExifJpeg.h"
#include "TestEnv.h"
#include "extras/SlideshowPreview.h"

#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vm;

Q_DECLARE_METATYPE(MovieFit)
Q_DECLARE_METATYPE(MovieEnd)
Q_DECLARE_METATYPE(MovieAdvance)

class TestSlideshowPreview : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList files_;
    QStringList plain_; // three pictures of one size: red, green, blue

    // Options for a preview on a clock the test sets.
    static MovieOptions Options(MovieAdvance advance, MovieEnd end = MovieEnd::Loop,
                                double crossfade = 0) {
        MovieOptions o;
        o.advance = advance;
        o.atEnd = end;
        o.crossfadeSeconds = crossfade;
        return o;
    }

    QString write(const QString& name, int w, int h, QColor colour, int orientation = 0) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = dir_.filePath(name);
        test::WriteJpegWithExif(path, img, "", orientation);
        return path;
    }

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        files_ << write("wide.jpg", 400, 100, Qt::red)
               << write("turned.jpg", 300, 200, Qt::green, 6) // stands 200 wide, 300 high
               << write("small.jpg", 50, 50, Qt::blue);
        test::WriteFile(dir_.filePath("notes.txt"), "no picture");
        plain_ << write("red.jpg", 40, 30, Qt::red) << write("green.jpg", 40, 30, Qt::green)
               << write("blue.jpg", 40, 30, Qt::blue);
    }

    // The widest by the tallest upright image, as the converter makes its stage.
    void stage() {
        QCOMPARE(StageSize(files_), QSize(400, 300));
        QCOMPARE(StageSize({dir_.filePath("notes.txt")}), QSize());
        // A named pipe nobody writes to is no image, and is not waited for.
        const QString pipe = dir_.filePath("pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QCOMPARE(StageSize({pipe, files_[2]}), QSize(50, 50));
        // A stage of 400x300 in an 800x400 window: 533x400, centred.
        const QRect area(0, 0, 800, 400);
        const QRectF stage = StageRect(QSize(400, 300), area);
        QCOMPARE(stage.x(), 400.0 / 3);
        QCOMPARE(stage.width(), 1600.0 / 3);
        QCOMPARE(stage.height(), 400.0);
        // A small image keeps its size on the stage; a large one is fitted to it.
        QCOMPARE(ImageRect(QSize(50, 50), QSize(400, 300), area).size().toSize(), QSize(67, 67));
        QCOMPARE(ImageRect(QSize(800, 300), QSize(400, 300), area).size().toSize(),
                 QSize(533, 200));
    }

    // The typed delay moves on; Right and Left step (round the end); Space pauses; Escape
    // closes; without a usable delay it waits for keys.
    void stepping() {
        QPointer<SlideshowPreview> p(new SlideshowPreview(files_, 2, 0.3));
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QCOMPARE(p->current(), 2);
        QTRY_VERIFY(p->prepared()); // the images' headers are read in the background
        QCOMPARE(p->stageSize(), QSize(400, 300));
        QTRY_VERIFY(!p->loading()); // and each picture
        if (p->current() == 2)      // the delay has not passed yet on a busy machine
            QCOMPARE(p->picture().pixelColor(2, 2).blue() > 200, true);
        QTRY_COMPARE(p->current(), 0); // the delay passed: round to the first
        QTest::keyClick(p, Qt::Key_Space);
        QVERIFY(p->paused());
        const int now = p->current();
        QTest::qWait(150);
        QCOMPARE(p->current(), now);
        QTest::keyClick(p, Qt::Key_Right);
        QCOMPARE(p->current(), (now + 1) % 3);
        QTest::keyClick(p, Qt::Key_Left);
        QTest::keyClick(p, Qt::Key_Left);
        QCOMPARE(p->current(), (now + 2) % 3);
        QVERIFY(p->windowTitle().contains(QLatin1String("paused")));
        QTest::keyClick(p, Qt::Key_Escape);
        QTRY_VERIFY(!p);

        for (const std::optional<double> delay :
             {std::optional<double>(), std::optional(0.0), std::optional(-1.0)}) {
            SlideshowPreview q(files_, 0, delay);
            QVERIFY(q.paused());
            QTest::keyClick(&q, Qt::Key_Space);
            QVERIFY(q.paused());
            QTest::keyClick(&q, Qt::Key_Right);
            QCOMPARE(q.current(), 1);
            QVERIFY2(q.windowTitle().contains(" - 2/3 "), qPrintable(q.windowTitle()));
        }
        SlideshowPreview r(files_, 0, 2.5);
        QCOMPARE(r.delayMilliseconds(), 2500);
    }

    // Each picture on the stage as the converter places it, in stage pixels: the whole picture
    // (which may reach past the stage) and the part of the stage it covers. Centring keeps
    // whole pixels, the odd one going right and down (also when the picture overflows).
    void placement_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<MovieFit>("fit");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QRectF>("drawn");
        QTest::addColumn<QRectF>("shown");
        const QSize stage(400, 300);
        const auto Row = [&](const char* name, QSize picture, MovieFit fit, QRectF drawn,
                             QRectF shown, bool chosen = true, QSize on = QSize(400, 300)) {
            QTest::newRow(name) << picture << on << fit << chosen << drawn << shown;
        };
        const QRectF all(0, 0, 400, 300);
        Row("shrink, smaller: own size", {50, 50}, MovieFit::Shrink, {175, 125, 50, 50},
            {175, 125, 50, 50});
        Row("shrink, odd margin", {51, 51}, MovieFit::Shrink, {174, 124, 51, 51},
            {174, 124, 51, 51});
        Row("shrink, larger: fitted", {800, 300}, MovieFit::Shrink, {0, 75, 400, 150},
            {0, 75, 400, 150});
        Row("shrink, taller", {300, 600}, MovieFit::Shrink, {125, 0, 150, 300}, {125, 0, 150, 300});
        // A stage made of the pictures holds each as a player shows it (16,777,215 pixels).
        Row("shrink, over the player's pixels", {6000, 4000}, MovieFit::Shrink, {0, 0, 5016, 3344},
            {0, 0, 5016, 3344}, false, {5016, 3344});
        Row("contain, smaller: scaled up", {50, 25}, MovieFit::Contain, {0, 50, 400, 200},
            {0, 50, 400, 200});
        Row("contain, larger: scaled down", {1000, 1000}, MovieFit::Contain, {50, 0, 300, 300},
            {50, 0, 300, 300});
        Row("contain, other aspect", {300, 400}, MovieFit::Contain, {87, 0, 225, 300},
            {87, 0, 225, 300});
        Row("contain, same aspect", {800, 600}, MovieFit::Contain, all, all);
        Row("contain, at most 1600 times", {1, 1}, MovieFit::Contain, {1200, 700, 1600, 1600},
            {1200, 700, 1600, 1600}, true, {4000, 3000});
        Row("cover, smaller: scaled up, cut", {50, 50}, MovieFit::Cover, {0, -50, 400, 400}, all);
        Row("cover, overflow rounds to the middle", {30, 40}, MovieFit::Cover, {0, -116, 400, 533},
            all);
        Row("cover, larger: the middle part", {1000, 500}, MovieFit::Cover,
            {-166 * 400.0 / 667, 0, 1000 * 400.0 / 667, 300}, all);
        Row("cover, taller", {600, 1200}, MovieFit::Cover, {0, -250, 400, 800}, all);
    }
    void placement() {
        QFETCH(QSize, picture);
        QFETCH(QSize, stage);
        QFETCH(MovieFit, fit);
        QFETCH(bool, chosen);
        QFETCH(QRectF, drawn);
        QFETCH(QRectF, shown);
        const StagePlacement at = PlaceOnStage(picture, stage, fit, chosen);
        const auto Near = [](const QRectF& a, const QRectF& b) {
            return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6 &&
                   std::abs(a.width() - b.width()) < 1e-6 &&
                   std::abs(a.height() - b.height()) < 1e-6;
        };
        QVERIFY2(Near(at.picture, drawn), qPrintable(QStringLiteral("drawn %1,%2 %3x%4")
                                                         .arg(at.picture.left())
                                                         .arg(at.picture.top())
                                                         .arg(at.picture.width())
                                                         .arg(at.picture.height())));
        QVERIFY(Near(at.shown, shown));
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(stage)).contains(at.shown));
    }

    // On the screen: the chosen stage, the background around a contained picture, the part a
    // covering picture leaves. 40x30 pictures on a 160x30 stage in a 320x60 window.
    void drawnStage() {
        MovieOptions o = Options(MovieAdvance::Time);
        o.size = QSize(160, 30);
        o.background = QColor(0, 0, 255);
        o.fit = MovieFit::Contain;
        SlideshowPreview contain(plain_, 0, std::nullopt, o, {});
        QVERIFY(contain.prepared()); // a chosen size needs no header read
        QCOMPARE(contain.stageSize(), QSize(160, 30));
        contain.resize(320, 60);
        QTRY_VERIFY(contain.decoded(0));
        const QImage a = contain.grab().toImage();
        QCOMPARE(a.pixelColor(10, 30), QColor(0, 0, 255));  // background, left
        QCOMPARE(a.pixelColor(310, 30), QColor(0, 0, 255)); // and right
        QVERIFY(a.pixelColor(160, 30).red() > 240 && a.pixelColor(160, 30).blue() < 20);
        o.fit = MovieFit::Cover;
        SlideshowPreview cover(plain_, 0, std::nullopt, o, {});
        cover.resize(320, 60);
        QTRY_VERIFY(cover.decoded(0));
        const QImage c = cover.grab().toImage();
        for (const int x : {2, 160, 317})
            QVERIFY(c.pixelColor(x, 30).red() > 240 && c.pixelColor(x, 30).blue() < 20);
        // Outside the stage the window stays black.
        SlideshowPreview tall(plain_, 0, std::nullopt, o, {});
        tall.resize(160, 300);
        QTRY_VERIFY(tall.decoded(0));
        QCOMPARE(tall.grab().toImage().pixelColor(80, 5), QColor(Qt::black));
    }

    // Timed with a crossfade: over the last seconds of each picture's time the next fades in;
    // a crossfade longer than half the delay is halved; a show that stops has no fade after the
    // last picture and stays on it; one that starts again fades the last into the first.
    void crossfade_data() {
        QTest::addColumn<double>("fade");
        QTest::addColumn<MovieEnd>("end");
        QTest::addColumn<int>("start");
        QTest::addColumn<double>("at"); // seconds after the start
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("target");
        QTest::addColumn<double>("mix");
        const auto Row = [](const char* name, double fade, MovieEnd end, int start, double at,
                            int current, int target, double mix) {
            QTest::newRow(name) << fade << end << start << at << current << target << mix;
        };
        // Delay 2 s throughout.
        Row("before the fade", 1, MovieEnd::Loop, 0, 0.9, 0, -1, 0);
        Row("a quarter in", 1, MovieEnd::Loop, 0, 1.25, 0, 1, 0.25);
        Row("nearly done", 1, MovieEnd::Loop, 0, 1.9, 0, 1, 0.9);
        Row("the next on its own", 1, MovieEnd::Loop, 0, 2.0, 1, -1, 0);
        Row("several pictures on", 1, MovieEnd::Loop, 0, 5.5, 2, 0, 0.5);
        Row("longer than half: halved", 5, MovieEnd::Loop, 0, 1.5, 0, 1, 0.5);
        Row("halved: nothing before half", 5, MovieEnd::Loop, 0, 0.9, 0, -1, 0);
        Row("last into the first", 1, MovieEnd::Loop, 2, 1.5, 2, 0, 0.5);
        Row("round to the first", 1, MovieEnd::Loop, 2, 2.1, 0, -1, 0);
        Row("stop: none after the last", 1, MovieEnd::Stop, 2, 1.5, 2, -1, 0);
        Row("stop: stays on the last", 1, MovieEnd::Stop, 1, 60, 2, -1, 0);
        Row("cut", 0, MovieEnd::Loop, 0, 1.9, 0, -1, 0);
    }
    void crossfade() {
        QFETCH(double, fade);
        QFETCH(MovieEnd, end);
        QFETCH(int, start);
        QFETCH(double, at);
        QFETCH(int, current);
        QFETCH(int, target);
        QFETCH(double, mix);
        double clock = 500;
        SlideshowPreview p(plain_, start, 2.0, Options(MovieAdvance::Time, end, fade),
                           [&] { return clock; });
        QCOMPARE(p.fadeSeconds(), std::min(fade, 1.0));
        clock += at;
        p.catchUp();
        QCOMPARE(p.current(), current);
        QCOMPARE(p.fadeTarget(), target);
        QVERIFY2(std::abs(p.fadeMix() - mix) < 1e-9, qPrintable(QString::number(p.fadeMix())));
        QCOMPARE(p.ended(), end == MovieEnd::Stop && at >= 2 * (3 - start));
    }

    // The next picture is decoded ahead of its time, and the fade is drawn as a mix of both.
    void crossfadeDrawn() {
        double clock = 0;
        MovieOptions o = Options(MovieAdvance::Time, MovieEnd::Loop, 1);
        o.size = QSize(40, 30);
        SlideshowPreview p({plain_[0], plain_[2]}, 0, 2.0, o, [&] { return clock; });
        p.resize(80, 60);
        QTRY_VERIFY(p.decoded(0) && p.decoded(1)); // long before the fade
        clock = 1.25;
        p.catchUp();
        const QColor c = p.grab().toImage().pixelColor(40, 30);
        QVERIFY2(std::abs(c.red() - 191) <= 8 && std::abs(c.blue() - 64) <= 8,
                 qPrintable(c.name()));
        // Paused, the fade holds; going on, it goes on from there.
        p.setPaused(true);
        clock = 9;
        p.catchUp();
        QCOMPARE(p.fadeMix(), 0.25);
        p.setPaused(false);
        clock += 0.25;
        p.catchUp();
        QCOMPARE(p.fadeMix(), 0.5);
    }

    // Advanced by the viewer: no timer; a click, Space, Right, Down or Page Down step on (after
    // the crossfade), Left, Up or Page Up back, Home and End to the first and last.
    void clickAdvance_data() {
        QTest::addColumn<MovieEnd>("end");
        QTest::addColumn<QList<int>>("keys"); // 0: a click
        QTest::addColumn<QList<int>>("shown");
        using L = QList<int>;
        QTest::newRow("on") << MovieEnd::Loop
                            << L{Qt::Key_Space, Qt::Key_Right, Qt::Key_Down, 0, Qt::Key_PageDown}
                            << L{1, 2, 0, 1, 2};
        QTest::newRow("back") << MovieEnd::Loop
                              << L{Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Left}
                              << L{2, 1, 0, 2};
        QTest::newRow("first and last")
            << MovieEnd::Loop << L{Qt::Key_End, Qt::Key_Home} << L{2, 0};
        QTest::newRow("stop: no further")
            << MovieEnd::Stop << L{Qt::Key_Left, Qt::Key_End, Qt::Key_Space, 0} << L{0, 2, 2, 2};
    }
    void clickAdvance() {
        QFETCH(MovieEnd, end);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, shown);
        double clock = 0;
        SlideshowPreview p(plain_, 0, 0.5, Options(MovieAdvance::Click, end),
                           [&] { return clock; });
        QVERIFY(!p.paused());
        clock = 100; // time alone moves nothing
        p.catchUp();
        QCOMPARE(p.current(), 0);
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] == 0)
                QTest::mouseClick(&p, Qt::LeftButton);
            else
                QTest::keyClick(&p, Qt::Key(keys[i]));
            QCOMPARE(p.current(), shown[i]);
            QVERIFY(!p.paused());
        }
    }

    // With a crossfade the viewer's step fades in over its seconds (not halved: there is no
    // delay), then the next picture waits; a second press finishes the fade at once.
    void clickCrossfade() {
        double clock = 0;
        SlideshowPreview p(plain_, 0, std::nullopt, Options(MovieAdvance::Click, MovieEnd::Loop, 3),
                           [&] { return clock; });
        QCOMPARE(p.fadeSeconds(), 3.0);
        QTest::keyClick(&p, Qt::Key_Space);
        QCOMPARE(p.current(), 0);
        QCOMPARE(p.fadeTarget(), 1);
        clock = 1.5;
        p.catchUp();
        QCOMPARE(p.fadeMix(), 0.5);
        clock = 3;
        p.catchUp();
        QCOMPARE(p.current(), 1);
        QCOMPARE(p.fadeTarget(), -1);
        clock = 50;
        p.catchUp();
        QCOMPARE(p.current(), 1);
        QTest::mouseClick(&p, Qt::LeftButton);
        QCOMPARE(p.fadeTarget(), 2);
        QTest::mouseClick(&p, Qt::LeftButton);
        QCOMPARE(p.current(), 2);
        QCOMPARE(p.fadeTarget(), -1);
    }

    // Timed and by the viewer: keys and clicks skip at once, the next picture's time starting
    // then; Space still pauses. Timed alone, a click does nothing.
    void bothAdvance() {
        double clock = 0;
        SlideshowPreview p(plain_, 0, 2.0, Options(MovieAdvance::Both, MovieEnd::Loop, 1),
                           [&] { return clock; });
        clock = 1.5;
        p.catchUp();
        QCOMPARE(p.fadeTarget(), 1);
        QTest::mouseClick(&p, Qt::LeftButton);
        QCOMPARE(p.current(), 1);
        QCOMPARE(p.fadeTarget(), -1);
        clock = 3.4; // 1.9 s into the second picture
        p.catchUp();
        QCOMPARE(p.current(), 1);
        QTest::keyClick(&p, Qt::Key_Right);
        QCOMPARE(p.current(), 2);
        QTest::keyClick(&p, Qt::Key_Space);
        QVERIFY(p.paused());
        clock = 30;
        p.catchUp();
        QCOMPARE(p.current(), 2);

        SlideshowPreview t(plain_, 0, 2.0, Options(MovieAdvance::Time), [&] { return clock; });
        QTest::mouseClick(&t, Qt::LeftButton);
        QCOMPARE(t.current(), 0);
    }

    // A timed show that stops stays on its last picture; the keys go no further; going back
    // starts the time again.
    void stopAtEnd() {
        double clock = 0;
        SlideshowPreview p(plain_, 1, 1.0, Options(MovieAdvance::Time, MovieEnd::Stop),
                           [&] { return clock; });
        clock = 1;
        p.catchUp();
        QCOMPARE(p.current(), 2);
        QVERIFY(!p.ended());
        clock = 100;
        p.catchUp();
        QCOMPARE(p.current(), 2);
        QVERIFY(p.ended());
        QTest::keyClick(&p, Qt::Key_Right);
        QCOMPARE(p.current(), 2);
        QTest::keyClick(&p, Qt::Key_Left);
        QCOMPARE(p.current(), 1);
        QVERIFY(!p.ended());
        clock = 101;
        p.catchUp();
        QCOMPARE(p.current(), 2);
    }

    void unreadableImage() {
        const QString pipe = dir_.filePath("unread.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        SlideshowPreview p({dir_.filePath("notes.txt"), pipe, files_[0]}, 0, std::nullopt);
        QTRY_VERIFY(p.prepared() && !p.loading());
        QVERIFY(p.picture().isNull());
        QTest::keyClick(&p, Qt::Key_Right);
        QTRY_VERIFY(!p.loading());
        QVERIFY(p.picture().isNull());
        QTest::keyClick(&p, Qt::Key_Right);
        QTRY_VERIFY(!p.loading());
        QVERIFY(!p.picture().isNull());
        QCOMPARE(p.picture().width() <= 400, true);
    }
};

QTEST_MAIN(TestSlideshowPreview)
#include "tst_slideshowpreview.moc"
