// The estimate of a movie's size: each picture's facts from its header alone, the size it is
// shown at, and the estimate against the movies the converter really writes.
#include "TestEnv.h"
#include "convert/MovieEstimate.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vm;

Q_DECLARE_METATYPE(vm::MovieFit)

namespace {

// A photo-like picture: smooth colours with some grain, so that it compresses as photos do.
QString WritePhoto(const QString& path, QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(24));
            line[x] = qRgb((x * 255 / size.width() + grain) % 256,
                           (y * 255 / size.height() + grain) % 256, (x + y + grain) % 256);
        }
    }
    return image.save(path, "JPEG", 90) ? path : QString();
}

qint64 FileSize(const QString& path) {
    return QFile(path).size();
}

} // namespace

class TestMovieEstimate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void pictureShownAsTheConverterFitsIt_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<MovieFit>("fit");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("shrink: larger, wide stage")
            << QSize(4000, 3000) << QSize(1920, 1080) << MovieFit::Shrink << QSizeF(1440, 1080);
        QTest::newRow("shrink: smaller stays")
            << QSize(640, 480) << QSize(1920, 1080) << MovieFit::Shrink << QSizeF(640, 480);
        QTest::newRow("shrink: one side larger")
            << QSize(800, 2000) << QSize(1000, 1000) << MovieFit::Shrink << QSizeF(400, 1000);
        QTest::newRow("contain: smaller grows")
            << QSize(640, 480) << QSize(1920, 1080) << MovieFit::Contain << QSizeF(1440, 1080);
        QTest::newRow("contain: portrait")
            << QSize(3000, 4000) << QSize(800, 600) << MovieFit::Contain << QSizeF(450, 600);
        QTest::newRow("cover: larger")
            << QSize(4000, 3000) << QSize(1920, 1080) << MovieFit::Cover << QSizeF(1920, 1440);
        QTest::newRow("cover: smaller grows")
            << QSize(400, 300) << QSize(800, 800) << MovieFit::Cover << QSizeF(800 * 4.0 / 3, 800);
    }
    void pictureShownAsTheConverterFitsIt() {
        QFETCH(QSize, picture);
        QFETCH(QSize, stage);
        QFETCH(MovieFit, fit);
        QFETCH(QSizeF, shown);
        const QSizeF got = ShownSize(picture, stage, fit);
        QVERIFY2(std::abs(got.width() - shown.width()) < 1e-6 &&
                     std::abs(got.height() - shown.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
    }

    void sizeInWords_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("words");
        QTest::newRow("34 MB") << qint64(34'400'000) << "about 34 MB";
        QTest::newRow("339 MB") << qint64(339'000'000) << "about 339 MB";
        QTest::newRow("just under 10 MB") << qint64(9'960'000) << "about 10 MB";
        QTest::newRow("1.96 MB") << qint64(1'960'000) << "about 2.0 MB";
        QTest::newRow("1.94 MB") << qint64(1'940'000) << "about 1.9 MB";
        QTest::newRow("390 KB") << qint64(390'400) << "about 390 KB";
        QTest::newRow("a few bytes") << qint64(200) << "about 1 KB";
    }
    void sizeInWords() {
        QFETCH(qint64, bytes);
        QFETCH(QString, words);
        QCOMPARE(AboutSizeText(bytes), words);
    }

    // Only the header is read, and only of regular files: nothing that is no JPEG counts, and
    // a named pipe nobody writes to does not hold the reading.
    void factsComeFromTheHeaderOfJpegFilesOnly() {
        QTemporaryDir dir;
        const QString photo = WritePhoto(dir.filePath("IMG 0001.JPG"), {320, 240}, 1);
        QVERIFY(!photo.isEmpty());
        QImage png(10, 10, QImage::Format_RGB32);
        png.fill(Qt::red);
        QVERIFY(png.save(dir.filePath("a.jpg"), "PNG")); // a PNG by another name
        const QString fifo = dir.filePath("pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString text = test::WriteFile(dir.filePath("notes.jpg"), "not a picture");
        const QList<PictureFacts> facts = ReadPictureFacts(
            {photo, dir.filePath("a.jpg"), fifo, text, dir.filePath("gone.jpg"), dir.path()});
        QCOMPARE(facts.size(), 6);
        QCOMPARE(facts[0].size, QSize(320, 240));
        QCOMPARE(facts[0].bytes, FileSize(photo));
        for (int i = 1; i < facts.size(); ++i)
            QVERIFY2(!facts[i].usable(), qPrintable(QString::number(i)));
        // The unusable ones count for nothing; no usable one, no movie.
        QCOMPARE(EstimateMovieBytes(facts.mid(1), {}, MovieFit::Shrink), 0);
        QCOMPARE(EstimateMovieBytes(facts, {}, MovieFit::Shrink),
                 EstimateMovieBytes(facts.mid(0, 1), {}, MovieFit::Shrink));
    }

    // The estimate against the movie the converter writes of the same pictures: a picture that
    // passes through and one encoded smaller, each fit, on the original stage and a chosen one.
    void estimateIsCloseToTheMovieWritten_data() {
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<MovieFit>("fit");
        QTest::newRow("original size") << QSize() << MovieFit::Shrink;
        QTest::newRow("1280x720, shrink") << QSize(1280, 720) << MovieFit::Shrink;
        QTest::newRow("800x600, contain") << QSize(800, 600) << MovieFit::Contain;
        QTest::newRow("800x600, cover") << QSize(800, 600) << MovieFit::Cover;
        QTest::newRow("original, cover") << QSize() << MovieFit::Cover;
    }
    void estimateIsCloseToTheMovieWritten() {
        QFETCH(QSize, stage);
        QFETCH(MovieFit, fit);
        QTemporaryDir dir;
        const QStringList photos{WritePhoto(dir.filePath("a.jpg"), {1600, 1200}, 1),
                                 WritePhoto(dir.filePath("b.jpg"), {1200, 1600}, 2),
                                 WritePhoto(dir.filePath("c.jpg"), {640, 480}, 3)};
        QStringList args{"-r", "1", "-o", dir.filePath("out.swf"), "--fit", MovieFitText(fit)};
        if (!stage.isEmpty())
            args << "-W" << QString::number(stage.width()) << "-H"
                 << QString::number(stage.height());
        QProcess p;
        p.start(test::Jpeg2SwfPath(), args << "--" << photos);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const double written = double(FileSize(dir.filePath("out.swf")));
        const double estimate = double(EstimateMovieBytes(ReadPictureFacts(photos), stage, fit));
        QVERIFY2(std::abs(estimate / written - 1) < 0.2,
                 qPrintable(QStringLiteral("estimate %1, written %2").arg(estimate).arg(written)));
    }
};

QTEST_GUILESS_MAIN(TestMovieEstimate)
#include "tst_movieestimate.moc"
