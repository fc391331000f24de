// "Preview Slideshow": the stage of the movie, stepping, pausing, the typed delay.
#include "ExifJpeg.h"
#include "TestEnv.h"
#include "extras/SlideshowPreview.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vm;

class TestSlideshowPreview : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList files_;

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
        QPointer<SlideshowPreview> p(new SlideshowPreview(files_, 3, 0.3));
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QCOMPARE(p->current(), 3);
        QTRY_VERIFY(p->prepared()); // the images' headers are read in the background
        QCOMPARE(p->stageSize(), QSize(400, 300));
        QTRY_VERIFY(!p->loading()); // and each picture
        if (p->current() == 3)      // the delay has not passed yet on a busy machine
            QCOMPARE(p->picture().pixelColor(2, 2).blue() > 200, true);
        QTRY_COMPARE(p->current(), 1); // the delay passed: round to the first
        QTest::keyClick(p, Qt::Key_Space);
        QVERIFY(p->paused());
        const int now = p->current();
        QTest::qWait(150);
        QCOMPARE(p->current(), now);
        QTest::keyClick(p, Qt::Key_Right);
        QCOMPARE(p->current(), now % 3 + 1);
        QTest::keyClick(p, Qt::Key_Left);
        QTest::keyClick(p, Qt::Key_Left);
        QCOMPARE(p->current(), (now + 1) % 3 + 1);
        QVERIFY(p->windowTitle().contains(QLatin1String("paused")));
        QTest::keyClick(p, Qt::Key_Escape);
        QTRY_VERIFY(!p);

        for (const std::optional<double> delay :
             {std::optional<double>(), std::optional(0.0), std::optional(-1.0)}) {
            SlideshowPreview q(files_, 1, delay);
            QVERIFY(q.paused());
            QTest::keyClick(&q, Qt::Key_Space);
            QVERIFY(q.paused());
            QTest::keyClick(&q, Qt::Key_Right);
            QCOMPARE(q.current(), 2);
        }
        SlideshowPreview r(files_, 1, 2.5);
        QCOMPARE(r.delayMilliseconds(), 2500);
    }

    void unreadableImage() {
        const QString pipe = dir_.filePath("unread.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        SlideshowPreview p({dir_.filePath("notes.txt"), pipe, files_[0]}, 1, std::nullopt);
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
