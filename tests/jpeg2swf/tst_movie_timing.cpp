// Timing of the converter's movies: each image stays 1/RATE seconds within 0.5 %, with as few
// frames as possible, for every rate from one image an hour to 100 a second; the header
// fields are read from the file by hand and by ffprobe.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace movie;

namespace {

// True when some 8.8 frame rate shows `frames` frames for `seconds` within 0.5 %.
bool Feasible(int frames, double seconds) {
    const double lo = frames * 256.0 / (seconds * 1.005);
    const double hi = frames * 256.0 / (seconds * 0.995);
    const double first = std::max(1.0, std::ceil(lo - 1e-9));
    const double last = std::min(65535.0, std::floor(hi + 1e-9));
    return first <= last;
}
// The fewest frames per image that can keep the time.
int FewestFrames(double seconds) {
    for (int k = 1; k <= 65535; ++k)
        if (Feasible(k, seconds))
            return k;
    return -1;
}

} // namespace

// Fails the test with the message `why` and leaves checkRate() with -1.
#define FAIL_RATE(why)                                                                             \
    do {                                                                                           \
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);                                         \
        return -1;                                                                                 \
    } while (false)

class TestMovieTiming : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString a_, b_;

    // Checks the timing of a movie made for `rateText`; returns the frames per image.
    int checkRate(const QString& rateText, bool compressed, int images) {
        const double rate = rateText.toDouble();
        const double seconds = 1.0 / rate;
        const QString out = tmp_.filePath("t.swf");
        QFile::remove(out);
        QStringList args{"-r", rateText};
        if (compressed)
            args << "-z";
        for (int i = 0; i < images; ++i)
            args << (i % 2 ? b_ : a_);
        args << "-o" << out;
        const Run r = RunConverter(args);
        if (r.exitCode != 0) {
            FAIL_RATE(QStringLiteral("rate %1: exit %2: %3")
                          .arg(rateText)
                          .arg(r.exitCode)
                          .arg(QString::fromUtf8(r.err)));
        }
        const QByteArray file = ReadAll(out);
        const Movie m = ReadMovie(file);
        const QStringList problems = Problems(m, images);
        if (!problems.isEmpty())
            FAIL_RATE(rateText + ": " + problems.join("; "));
        // The header as bytes: signature, version, length, rate, count.
        if (file.left(3) != (compressed ? "CWS" : "FWS") || m.version < 8 ||
            (!compressed && m.declaredLength != quint32(file.size())))
            FAIL_RATE(rateText + ": header");
        const int k = FramesPerImage(m);
        const double shown = k * 256.0 / m.rate;
        const QString what = QStringLiteral("rate %1: %2 frames at %3/256 fps = %4 s, want %5 s")
                                 .arg(rateText)
                                 .arg(k)
                                 .arg(m.rate)
                                 .arg(shown, 0, 'g', 10)
                                 .arg(seconds, 0, 'g', 10);
        if (std::abs(shown - seconds) > seconds * 0.005 * (1 + 1e-9))
            FAIL_RATE(what + " (off by more than 0.5 %)");
        const int fewest = FewestFrames(seconds);
        if (k != fewest)
            FAIL_RATE(what + QStringLiteral(" (%1 frames would do)").arg(fewest));
        if (m.frameCount != k * images)
            FAIL_RATE(what + " (frame count)");
        return k;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY2(HaveFfmpeg(), "ffprobe is needed to read the movies back");
        a_ = tmp_.filePath("a.jpg");
        b_ = tmp_.filePath("b.jpg");
        QVERIFY(WriteAll(a_, EncodeJpeg(Pattern(16, 16, 1), Kind::Baseline)));
        QVERIFY(WriteAll(b_, EncodeJpeg(Pattern(16, 16, 2), Kind::Baseline)));
    }

    void rates_data() {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("compressed");
        const char* rates[] = {"100",
                               "99.9",
                               "60",
                               "30",
                               "29.97",
                               "25",
                               "24",
                               "13",
                               "12",
                               "10",
                               "8",
                               "7",
                               "3",
                               "2",
                               "1",
                               "0.7",
                               "0.5",
                               "0.4",
                               "0.3333333333333333",
                               "0.25",
                               "0.2",
                               "0.1",
                               "0.0333333333333333",
                               "0.0166666666666667",
                               "0.01",
                               "0.001",
                               "0.000277777777777778",
                               "0.333333333333333",
                               "2.77777777777778E-04",
                               "1E-02"};
        for (const char* r : rates)
            QTest::addRow("%s fps", r) << QString::fromLatin1(r) << false;
        for (const char* r : {"100", "0.5", "0.000277777777777778"})
            QTest::addRow("%s fps, compressed", r) << QString::fromLatin1(r) << true;
    }
    void rates() {
        QFETCH(QString, rate);
        QFETCH(bool, compressed);
        const int k = checkRate(rate, compressed, 3);
        if (QTest::currentTestFailed())
            return;
        // ffprobe reads the same rate from the file, and every image no later than its turn.
        const QString out = tmp_.filePath("t.swf");
        const Movie m = ReadMovie(ReadAll(out));
        if (compressed)
            return; // ffmpeg's reader fails on compressed movies of a few KB
        const Probe pr = FfprobeMovie(out);
        QVERIFY2(pr.ok, qPrintable(pr.error));
        QCOMPARE(qint64(pr.rateNum) * 256, qint64(m.rate) * pr.rateDen);
        QCOMPARE(int(pr.pts.size()), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pr.pts[i] <= qint64(i) * k);
    }

    void everyRateFromOnePerHourToAHundredPerSecond() {
        // 241 rates spaced evenly on a log scale, written as the program writes numbers.
        const double lo = 1.0 / 3600, hi = 100;
        for (int i = 0; i <= 240; ++i) {
            const double r = lo * std::pow(hi / lo, i / 240.0);
            checkRate(QString::number(r, 'g', 15), false, 1);
            if (QTest::currentTestFailed())
                return;
        }
    }

    void framesPast16000AreRefused() {
        // One image an hour needs the most frames per image; count how many images fit.
        const QString rate = "0.000277777777777778";
        const int k = FewestFrames(3600);
        const int fit = 16000 / k;
        const QString out = tmp_.filePath("long.swf");
        auto run = [&](int images) {
            QStringList args{"-r", rate, "-o", out};
            for (int i = 0; i < images; ++i)
                args << (i % 2 ? "b.jpg" : "a.jpg");
            QFile::remove(out);
            return RunConverter(args, tmp_.path());
        };
        const Run ok = run(fit);
        QVERIFY2(ok.exitCode == 0, ok.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QCOMPARE(m.frameCount, fit * k);
        QVERIFY(m.frameCount <= 16000);

        const Run refused = run(fit + 1);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.errLines().size(), 1);
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestMovieTiming)
#include "tst_movie_timing.moc"
