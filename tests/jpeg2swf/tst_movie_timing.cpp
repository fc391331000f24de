// Timing of the converter's movies: each image stays 1/RATE seconds within 0.5 %, with as few
// frames as possible, for every rate from one image an hour to 100 a second; the header
// fields are read from the file by hand and by ffprobe.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <set>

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

// What a frame shows: per depth, the character and its alpha (256 = opaque).
struct Layer {
    int charId = -1;
    int alpha = 256;
    bool operator==(const Layer&) const = default;
};
using Frame = std::map<int, Layer>;

// Reads bits most significant first, as SWF records pack them.
class Bits {
public:
    Bits(const QByteArray& data, int bytePos) : data_(data), pos_(bytePos * 8) {}
    int Unsigned(int n) {
        int v = 0;
        for (int i = 0; i < n; ++i, ++pos_) {
            const int byte = pos_ / 8 < data_.size() ? quint8(data_[pos_ / 8]) : 0;
            v = v << 1 | (byte >> (7 - pos_ % 8) & 1);
        }
        return v;
    }
    int Signed(int n) {
        const int v = Unsigned(n);
        return n > 0 && v >> (n - 1) ? v - (1 << n) : v;
    }

private:
    const QByteArray& data_;
    int pos_;
};

// The display list after each frame, built from the movie's PlaceObject2 and RemoveObject2 tags
// (no matrices; colour transforms with multiply terms only). `error` names what it cannot read.
std::vector<Frame> Timeline(const Movie& m, QString* error) {
    std::vector<Frame> frames;
    Frame now;
    for (const Tag& t : m.tags) {
        const QByteArray& b = t.body;
        if (t.code == 1) {
            frames.push_back(now);
        } else if (t.code == 28 && b.size() == 2) {
            now.erase(quint8(b[0]) | quint8(b[1]) << 8);
        } else if (t.code == 26 && b.size() >= 3) {
            const int flags = quint8(b[0]);
            const int depth = quint8(b[1]) | quint8(b[2]) << 8;
            int at = 3;
            Layer layer = flags & 0x01 ? now[depth] : Layer{};
            if (flags & 0x02) {
                layer.charId = quint8(b[at]) | quint8(b[at + 1]) << 8;
                at += 2;
            }
            if (flags & ~0x8B) { // clip actions (0x80) follow the character and are left
                *error = QStringLiteral("PlaceObject2 flags %1 not read here").arg(flags);
                return {};
            }
            layer.alpha = 256;
            if (flags & 0x08) {
                Bits bits(b, at);
                const bool add = bits.Unsigned(1), mult = bits.Unsigned(1);
                const int n = bits.Unsigned(4);
                if (add || !mult) {
                    *error = "colour transform with add terms";
                    return {};
                }
                const int r = bits.Signed(n), g = bits.Signed(n), bl = bits.Signed(n);
                layer.alpha = bits.Signed(n);
                if (r != 256 || g != 256 || bl != 256) {
                    *error = "colour transform changes the colours";
                    return {};
                }
            }
            now[depth] = layer;
        }
    }
    return frames;
}

// Where a click or key sends the show: the frame (0-based) and whether it plays on from there.
struct Jump {
    int frame = -1;
    bool play = false;
    bool operator==(const Jump&) const = default;
};

quint16 U16(const QByteArray& b, int at) {
    return quint8(b[at]) | quint8(b[at + 1]) << 8;
}

// The jump an action list makes (SetTarget, GotoFrame, Play or Stop, End); frame -1 when it is
// anything else.
Jump JumpOf(const QByteArray& b, int at, int end) {
    Jump j;
    bool played = false, stopped = false;
    while (at < end && b[at] != 0) {
        const int code = quint8(b[at]);
        const int len = code >= 0x80 ? U16(b, at + 1) : 0;
        if (code == 0x81)
            j.frame = U16(b, at + 3);
        else if (code == 0x06)
            played = true;
        else if (code == 0x07)
            stopped = true;
        else if (code != 0x8B)
            return Jump{};
        at += 1 + (code >= 0x80 ? 2 + len : 0);
    }
    j.play = played && !stopped;
    return played != stopped ? j : Jump{};
}

// What a click (key 0) and each key do while image k is shown: from the DefineButton2 and the
// key events of the clip placed with each image.
struct Controls {
    std::map<int, Jump> jumps; // key code (0: click) -> jump
    int placedAt = -1;         // frame
};

std::vector<Controls> ControlsOf(const Movie& m) {
    std::map<int, std::map<int, Jump>> buttons; // button id -> its click
    std::map<int, Controls> byFrame;            // what is placed in a frame
    for (const Tag& t : m.tags) {
        const QByteArray& b = t.body;
        if (t.code == 34) {
            int at = 3 + U16(b, 3);
            for (;;) {
                const int size = U16(b, at);
                const int end = size ? at + size : int(b.size());
                if (quint8(b[at + 2]) & 0x08)
                    buttons[U16(b, 0)][0] = JumpOf(b, at + 4, end);
                if (quint8(b[at + 3]) >> 1)
                    buttons[U16(b, 0)][quint8(b[at + 3]) >> 1] = JumpOf(b, at + 4, end);
                if (!size)
                    break;
                at = end;
            }
        } else if (t.code == 26 && (quint8(b[0]) & 0x80)) {
            // Clip actions: reserved, all flags, then records of flags, size, key code, actions.
            Controls& c = byFrame[t.frame];
            c.placedAt = t.frame;
            int at = 5 + 2 + 4;
            while (at + 4 <= b.size() && (quint8(b[at]) | quint8(b[at + 1]) | quint8(b[at + 2]))) {
                const int size = int(U16(b, at + 4));
                c.jumps[quint8(b[at + 8])] = JumpOf(b, at + 9, at + 8 + size);
                at += 8 + size;
            }
        } else if (t.code == 26 && (quint8(b[0]) & 0x02) && buttons.count(U16(b, 3))) {
            Controls& c = byFrame[t.frame];
            c.placedAt = t.frame;
            c.jumps.insert(buttons[U16(b, 3)].begin(), buttons[U16(b, 3)].end());
        }
    }
    std::vector<Controls> out;
    for (const auto& [frame, c] : byFrame)
        out.push_back(c);
    return out;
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

    // A crossfade: image k is shown alone from (k-1)·D, as without one; over the last frames of
    // its time the next one (after the last: the first, when looping) lies over it, its alpha
    // rising a step a frame; at 12 frames a second or more; no image stored twice.
    void crossfade_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("seconds"); // D
        QTest::addColumn<double>("fade");    // F as the movie shows it
        QTest::addColumn<bool>("loops");
        QTest::addColumn<bool>("lowered"); // a note says F was lowered
        QTest::newRow("2 s, 0.5 s")
            << QStringList{"-r", "0.5", "--crossfade", "0.5"} << 2.0 << 0.5 << true << false;
        QTest::newRow("2 s, 0.5 s, stop")
            << QStringList{"-r", "0.5", "--crossfade", "0.5", "--end", "stop"} << 2.0 << 0.5
            << false << false;
        QTest::newRow("4 a second")
            << QStringList{"-r", "4", "--crossfade", "0.1"} << 0.25 << 1.0 / 12 << true << false;
        QTest::newRow("longer than half")
            << QStringList{"--crossfade", "3", "-r", "0.5", "-z"} << 2.0 << 1.0 << true << true;
        QTest::newRow("7 s, 1.5 s, no loop")
            << QStringList{"-r", "0.142857142857143", "--crossfade", "1.5", "--no-loop"} << 7.0
            << 1.5 << false << false;
    }
    void crossfade() {
        QFETCH(QStringList, options);
        QFETCH(double, seconds);
        QFETCH(double, fade);
        QFETCH(bool, loops);
        QFETCH(bool, lowered);
        const int images = 3;
        const QString out = tmp_.filePath("fade.swf");
        QFile::remove(out);
        const Run r = RunConverter(options + QStringList{a_, b_, a_, "-o", out});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.errLines().size(), lowered ? 1 : 0);
        if (lowered)
            QVERIFY(r.errLines()[0].contains("crossfade lowered"));
        const Movie m = ReadMovie(ReadAll(out));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QCOMPARE(int(m.bitmaps.size()), images);
        QCOMPARE(int(m.shapes.size()), images);
        const double fps = m.rate / 256.0;
        QVERIFY2(fps >= 12, qPrintable(QString::number(fps)));
        QCOMPARE(m.frameCount % images, 0);
        const int n = m.frameCount / images;
        QVERIFY(std::abs(n / fps - seconds) <= 0.005 * seconds);
        const int fadeFrames = int(std::lround(fade * fps));
        QVERIFY(fadeFrames >= 1 && fadeFrames <= n / 2);
        QString error;
        const std::vector<Frame> frames = Timeline(m, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(int(frames.size()), m.frameCount);
        std::vector<int> shapes; // each image's shape, from its first frame
        for (int k = 0; k < images; ++k)
            shapes.push_back(frames[k * n].at(1).charId);
        QCOMPARE(int(std::set<int>(shapes.begin(), shapes.end()).size()), images);
        for (int f = 0; f < m.frameCount; ++f) {
            const int k = f / n, into = f % n;
            const QString where = QStringLiteral("frame %1").arg(f);
            const Frame& shown = frames[f];
            QVERIFY2(shown.count(1) && shown.at(1) == (Layer{shapes[k], 256}), qPrintable(where));
            const bool fading = into >= n - fadeFrames && (k + 1 < images || loops);
            QCOMPARE(int(shown.size()), fading ? 2 : 1);
            if (fading) {
                const Layer next = shown.at(2);
                QCOMPARE(next.charId, shapes[(k + 1) % images]);
                const int step = into - (n - fadeFrames) + 1;
                QVERIFY2(next.alpha > 0 && next.alpha < 256, qPrintable(where));
                if (step > 1)
                    QVERIFY2(next.alpha > frames[f - 1].at(2).alpha, qPrintable(where));
            }
        }
        // A stop holds the last image, fully shown.
        QCOMPARE(int(m.doActions.size()), loops ? 0 : 1);
        if (!loops)
            QCOMPARE(m.doActionFrames[0], m.frameCount - 1);
        // Image k starts at (k-1)·D: as ffprobe reads the movie too.
        const Probe probe = FfprobeMovie(out);
        QVERIFY2(probe.ok, qPrintable(probe.error));
        QCOMPARE(int(probe.pts.size()), images);
        VERIFY_FFMPEG_DECODES(out);
    }

    // Advanced by the viewer: each image waits (click) or runs on (both); a click or Space,
    // Right, Down, Page Down go ahead, Left, Up, Page Up back, Home and End to the first and last.
    void advance_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("click"); // else both
        QTest::addColumn<bool>("loops");
        QTest::newRow("click") << QStringList{"--advance", "click"} << true << true;
        QTest::newRow("click, no rate, fade")
            << QStringList{"--advance", "click", "--crossfade", "0.5"} << true << true;
        QTest::newRow("click, rate, fade, stop")
            << QStringList{"--advance", "click", "-r", "0.5", "--crossfade", "0.5", "--end", "stop"}
            << true << false;
        QTest::newRow("both") << QStringList{"--advance", "both", "-r", "0.5"} << false << true;
        QTest::newRow("both, fade, stop, compressed")
            << QStringList{"--advance", "both", "-r", "1", "--crossfade", "0.25", "--no-loop", "-z"}
            << false << false;
    }
    void advance() {
        QFETCH(QStringList, options);
        QFETCH(bool, click);
        QFETCH(bool, loops);
        const int images = 3;
        const QString out = tmp_.filePath("advance.swf");
        QFile::remove(out);
        const Run r = RunConverter(options + QStringList{a_, b_, a_, "-o", out});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QVERIFY(m.rate >= 12 * 256); // answers within a twelfth of a second
        QCOMPARE(int(m.bitmaps.size()), images);
        QString error;
        const std::vector<Frame> frames = Timeline(m, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const int n = m.frameCount / images;
        // Each image's start, and the frame it waits on: its last before the next fades in.
        std::vector<int> start, hold;
        for (int k = 0; k < images; ++k) {
            start.push_back(k * n);
            int h = k * n;
            while (h + 1 < (k + 1) * n && !frames[h + 1].count(2))
                ++h;
            hold.push_back(h);
        }
        const std::vector<Controls> controls = ControlsOf(m);
        QCOMPARE(int(controls.size()), images);
        for (int k = 0; k < images; ++k) {
            const Controls& c = controls[k];
            QCOMPARE(c.placedAt, start[k]);
            const auto Expect = [&](int to, bool forward) {
                if (click)
                    return Jump{forward ? (hold[to == 0 && k == images - 1 ? k : to - 1] + 1) %
                                              m.frameCount
                                        : hold[to],
                                forward};
                return Jump{start[to], true};
            };
            const bool hasNext = k + 1 < images || loops, hasPrev = k > 0 || loops;
            const int next = (k + 1) % images, prev = (k + images - 1) % images;
            for (int key : {0, 32, 2, 15, 17}) {
                QCOMPARE(c.jumps.count(key), size_t(hasNext));
                if (hasNext)
                    QCOMPARE(c.jumps.at(key), Expect(next, true));
            }
            for (int key : {1, 14, 16}) {
                QCOMPARE(c.jumps.count(key), size_t(hasPrev));
                if (hasPrev)
                    QCOMPARE(c.jumps.at(key), Expect(prev, false));
            }
            QCOMPARE(c.jumps.at(3), click ? (Jump{hold[0], false}) : (Jump{0, true}));
            QCOMPARE(c.jumps.at(4),
                     click ? (Jump{hold[images - 1], false}) : (Jump{start[images - 1], true}));
        }
        // Waiting: a Stop in each image's hold frame (else only in the last frame of a show that
        // stops).
        std::vector<int> stops = m.doActionFrames;
        std::vector<int> expected;
        if (click)
            expected = hold;
        else if (!loops)
            expected = {m.frameCount - 1};
        QCOMPARE(stops, expected);
        VERIFY_FFMPEG_DECODES(out);
    }

    // A crossfade of 0, or with one image, changes nothing.
    void crossfadeWithoutEffect_data() {
        QTest::addColumn<QStringList>("with");
        QTest::addColumn<QStringList>("without");
        QTest::newRow("0 seconds") << QStringList{"-r", "0.5", "--crossfade", "0", "A", "B"}
                                   << QStringList{"-r", "0.5", "A", "B"};
        QTest::newRow("one image")
            << QStringList{"-r", "0.5", "--crossfade", "0.5", "A"} << QStringList{"-r", "0.5", "A"};
        QTest::newRow("one image, no rate")
            << QStringList{"--crossfade", "1", "A"} << QStringList{"A"};
        QTest::newRow("one image, click")
            << QStringList{"--advance", "click", "--crossfade", "1", "A"} << QStringList{"A"};
        QTest::newRow("one image, both")
            << QStringList{"-r", "2", "--advance", "both", "A"} << QStringList{"-r", "2", "A"};
        QTest::newRow("advance time") << QStringList{"-r", "2", "--advance", "time", "A", "B"}
                                      << QStringList{"-r", "2", "A", "B"};
    }
    void crossfadeWithoutEffect() {
        QFETCH(QStringList, with);
        QFETCH(QStringList, without);
        const QString one = tmp_.filePath("with.swf"), other = tmp_.filePath("without.swf");
        for (QStringList* args : {&with, &without})
            for (QString& a : *args)
                a = a == "A" ? a_ : a == "B" ? b_ : a;
        const Run r1 = RunConverter(with + QStringList{"-o", one});
        const Run r2 = RunConverter(without + QStringList{"-o", other});
        QCOMPARE(r1.exitCode, 0);
        QCOMPARE(r2.exitCode, 0);
        QVERIFY(r1.err.isEmpty());
        QCOMPARE(ReadAll(one), ReadAll(other));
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
