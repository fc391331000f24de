// Lists of inputs some of which cannot be used: --skip-bad writes the movie from the rest,
// --check names the ones that fail without writing anything, and every problem is one stderr
// line "jpeg2swf: [i/n] PATH: REASON" whatever the file's name holds.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace movie;

namespace {

// The indexes named by "jpeg2swf: [i/n] ..." lines (all lines must have that form).
QList<int> LineIndexes(const Run& r, int count) {
    QList<int> found;
    static const QRegularExpression form(QStringLiteral("^jpeg2swf: \\[(\\d+)/(\\d+)\\] .+: .+$"));
    for (const QString& line : r.errLines()) {
        const auto m = form.match(line);
        if (!m.hasMatch() || m.captured(2).toInt() != count)
            return {-1};
        found << m.captured(1).toInt();
    }
    std::sort(found.begin(), found.end()); // problems found later come later
    return found;
}

} // namespace

class TestMovieInputs : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QStringList goods_;
    QByteArray baseline_;

    QString path(const QString& name) const { return tmp_.filePath(name); }

    // A bad input of the given kind in `dir`.
    QString makeBad(const QString& what, const QString& dir) {
        const QString p = dir + "/" + what + ".jpg";
        const int scan = ScanDataOffset(baseline_);
        if (what == "missing")
            return p;
        if (what == "folder") {
            QDir().mkpath(p);
        } else if (what == "fifo") {
            ::mkfifo(QFile::encodeName(p).constData(), 0600);
        } else if (what == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(p);
            if (size_t(name.size()) < sizeof addr.sun_path) {
                std::memcpy(addr.sun_path, name.constData(), name.size());
                ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            }
            ::close(s);
        } else if (what == "text") {
            WriteAll(p, "IMG_0001 notes\n");
        } else if (what == "cut in the scan") {
            WriteAll(p, baseline_.left(scan + (baseline_.size() - scan) / 2));
        } else if (what == "marker in the scan") {
            QByteArray d = baseline_;
            d.replace(scan + (d.size() - scan) / 2, 2, QByteArray("\xFF\xD3", 2));
            WriteAll(p, d);
        } else if (what == "unreadable") {
            WriteAll(p, baseline_);
            QFile::setPermissions(p, QFileDevice::WriteOwner);
        }
        return p;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY2(QFileInfo(vm::test::Jpeg2SwfPath()).isExecutable(), "converter not built");
        QVERIFY2(HaveFfmpeg(), "ffmpeg is needed to read the movies back");
        baseline_ = EncodeJpeg(Pattern(96, 64, 1), Kind::Baseline);
        for (int i = 0; i < 3; ++i) {
            goods_ << path(QStringLiteral("good %1.jpg").arg(i));
            QVERIFY(
                WriteAll(goods_.last(), EncodeJpeg(Pattern(80 + 8 * i, 60, i), Kind::Baseline)));
        }
    }

    void skipBadLeavesOutWhatFails_data() {
        QTest::addColumn<QStringList>("bads");
        for (const char* w : {"missing", "folder", "fifo", "socket", "text", "cut in the scan",
                              "marker in the scan", "unreadable"})
            QTest::newRow(w) << QStringList{QString::fromLatin1(w)};
        // Damage found only while the movie is being written, and several at once.
        QTest::newRow("three kinds") << QStringList{"text", "cut in the scan", "fifo"};
    }
    void skipBadLeavesOutWhatFails() {
        QFETCH(QStringList, bads);
        if (bads.contains("unreadable") && ::geteuid() == 0)
            QSKIP("root reads every file");
        const QString dir = path(QString(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir + "/out"));
        // good, bad, good, bad, ... good
        QStringList args{"--skip-bad", "-r", "2"};
        QList<int> badIndexes;
        for (int i = 0; i < bads.size(); ++i) {
            args << goods_[i % goods_.size()];
            args << makeBad(bads[i], dir);
            badIndexes << 2 * (i + 1);
        }
        args << goods_.last();
        const int count = int(args.size() - 3);
        const int goodCount = count - int(bads.size());
        const QString out = dir + "/out/movie.swf";
        args << "-o" << out;

        QElapsedTimer clock;
        clock.start();
        const Run r = RunConverter(args, QString(), {}, 30000);
        QVERIFY2(!r.timedOut && clock.elapsed() < 20000, "the converter blocked");
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(LineIndexes(r, count), badIndexes);
        const Movie m = ReadMovie(ReadAll(out));
        VERIFY_SOUND_MOVIE(m, goodCount);
        QCOMPARE(int(m.bitmaps.size()), goodCount);
        QCOMPARE(Listing(dir + "/out"), QStringList{"movie.swf"});
        VERIFY_FFMPEG_DECODES(out);

        // Without the option the same list writes nothing.
        args.removeFirst();
        QFile::remove(out);
        const Run strict = RunConverter(args, QString(), {}, 30000);
        QCOMPARE(strict.exitCode, 1);
        QCOMPARE(LineIndexes(strict, count), QList<int>{badIndexes.first()});
        QCOMPARE(Listing(dir + "/out"), QStringList());
    }

    // Leaving out images found damaged while the movie is written gives the movie of the rest,
    // byte for byte, whether the damaged image set the stage, ended the movie or neither.
    void skipBadMovieIsTheMovieOfTheRest_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("inputs"); // G0..G2 good, CUT damaged, TALL damaged, taller
        QTest::newRow("damaged between")
            << QStringList{} << QStringList{"G0", "CUT", "G1", "CUT", "G2"};
        QTest::newRow("damaged first and last")
            << QStringList{} << QStringList{"CUT", "G0", "G1", "G2", "CUT"};
        QTest::newRow("the tallest damaged") << QStringList{} << QStringList{"G0", "TALL", "G1"};
        QTest::newRow("last damaged, no loop")
            << QStringList{"--no-loop"} << QStringList{"G0", "G1", "CUT"};
        QTest::newRow("damaged between, no loop")
            << QStringList{"--no-loop"} << QStringList{"G0", "CUT", "G1"};
        QTest::newRow("compressed") << QStringList{"-z"} << QStringList{"G0", "CUT", "G1", "CUT"};
        QTest::newRow("compressed, the tallest damaged")
            << QStringList{"-z", "--no-loop"} << QStringList{"TALL", "G1", "G0"};
        QTest::newRow("compressed, nothing damaged")
            << QStringList{"-z"} << QStringList{"G0", "G1", "G2"};
        QTest::newRow("stage given")
            << QStringList{"-W", "100", "-H", "70"} << QStringList{"G2", "TALL", "G0", "CUT"};
        // Scaled to the stage: the rest is shown on its own stage.
        QTest::newRow("contain, the tallest damaged")
            << QStringList{"--fit", "contain"} << QStringList{"G0", "TALL", "G1", "CUT"};
        QTest::newRow("cover, the tallest damaged, compressed")
            << QStringList{"--fit", "cover", "-z"} << QStringList{"TALL", "G1", "G0"};
        QTest::newRow("crossfade, damaged between and last")
            << QStringList{"--crossfade", "0.2"} << QStringList{"G0", "CUT", "G1", "G2", "CUT"};
        QTest::newRow("crossfade, stop, the last damaged")
            << QStringList{"--crossfade", "0.2", "--end", "stop"} << QStringList{"G0", "G1", "CUT"};
        QTest::newRow("crossfade, one left")
            << QStringList{"--crossfade", "0.2", "-z"} << QStringList{"CUT", "G1", "CUT"};
        QTest::newRow("cover, damaged between")
            << QStringList{"--fit", "cover"} << QStringList{"G0", "CUT", "G1"};
    }
    void skipBadMovieIsTheMovieOfTheRest() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, inputs);
        const QString dir = path("rest " + QString(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        const QString cut = dir + "/cut.jpg";
        const QByteArray small = ReadAll(goods_[0]);
        const int scan = ScanDataOffset(small);
        QVERIFY(WriteAll(cut, small.left(scan + (small.size() - scan) / 2)));
        const QString tall = makeBad("cut in the scan", dir); // 96 x 64, taller than the rest
        QStringList all, good;
        QList<int> damaged;
        for (const QString& name : inputs) {
            if (name.startsWith('G'))
                good << goods_[name.mid(1).toInt()];
            else
                damaged << int(all.size() + 1);
            all << (name == "CUT" ? cut : name == "TALL" ? tall : good.last());
        }
        const QString out = dir + "/movie.swf", rest = dir + "/rest.swf";
        const Run r = RunConverter(options + QStringList{"--skip-bad", "-r", "2"} + all +
                                   QStringList{"-o", out});
        QCOMPARE(r.exitCode, damaged.isEmpty() ? 0 : 3);
        QCOMPARE(LineIndexes(r, int(all.size())), damaged);
        const Run alone =
            RunConverter(options + QStringList{"-r", "2"} + good + QStringList{"-o", rest});
        QCOMPARE(alone.exitCode, 0);
        QVERIFY(ReadAll(out) == ReadAll(rest));
        VERIFY_FFMPEG_DECODES(out);
    }

    void skipBadWithNothingUsableFails_data() {
        QTest::addColumn<QStringList>("bads");
        QTest::newRow("one image") << QStringList{"text"};
        QTest::newRow("one image, damaged scan") << QStringList{"cut in the scan"};
        QTest::newRow("many, all bad") << QStringList{"missing", "cut in the scan", "fifo"};
    }
    void skipBadWithNothingUsableFails() {
        QFETCH(QStringList, bads);
        const QString dir = path(QString(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir + "/out"));
        QStringList args{"--skip-bad"};
        if (bads.size() > 1)
            args << "-r"
                 << "1";
        for (const QString& b : bads)
            args << makeBad(b, dir);
        const QString out = dir + "/out/movie.swf";
        QVERIFY(WriteAll(out, "an older movie"));
        const Run r = RunConverter(args + QStringList{"-o", out}, QString(), {}, 30000);
        QCOMPARE(r.exitCode, 1);
        QList<int> all;
        for (int i = 1; i <= bads.size(); ++i)
            all << i;
        QCOMPARE(LineIndexes(r, int(bads.size())), all);
        QCOMPARE(ReadAll(out), QByteArray("an older movie"));
        QCOMPARE(Listing(dir + "/out"), QStringList{"movie.swf"});
    }

    void checkNamesEachFailingInput() {
        const QString dir = path("check");
        QVERIFY(QDir().mkpath(dir));
        const QStringList kinds{
            "text", "fifo", "missing", "cut in the scan", "folder", "marker in the scan", "socket"};
        QStringList args{"--check"};
        QList<int> expected;
        for (int i = 0; i < kinds.size(); ++i) {
            args << goods_[i % goods_.size()] << makeBad(kinds[i], dir);
            expected << 2 * (i + 1);
        }
        const QStringList before = Listing(dir);
        QElapsedTimer clock;
        clock.start();
        Run r = RunConverter(args, dir, {}, 30000);
        QVERIFY2(!r.timedOut && clock.elapsed() < 20000, "the check blocked");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(LineIndexes(r, int(args.size() - 1)), expected);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(Listing(dir), before); // nothing written

        // Every file passes: nothing said. Files a conversion takes pass the check.
        QStringList kinds2;
        for (Kind k : {Kind::Progressive, Kind::Gray, Kind::Cmyk, Kind::Restarts}) {
            const QString p = dir + QStringLiteral("/kind %1.jpg").arg(int(k));
            QVERIFY(WriteAll(p, EncodeJpeg(Pattern(64, 48, 3), k)));
            kinds2 << p;
        }
        r = RunConverter(QStringList{"--check"} + goods_ + kinds2);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        r = RunConverter(QStringList{"-r", "1"} + goods_ + kinds2 +
                         QStringList{"-o", dir + "/all.swf"});
        QCOMPARE(r.exitCode, 0);
    }

    void checkUsageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList{"--check"};
        QTest::newRow("with -o") << QStringList{"--check", "IN", "-o", "OUT"};
    }
    void checkUsageErrors() {
        QFETCH(QStringList, args);
        const QString dir = path("check usage");
        QVERIFY(QDir().mkpath(dir));
        for (QString& a : args)
            if (a == "IN")
                a = goods_[0];
            else if (a == "OUT")
                a = dir + "/movie.swf";
        const Run r = RunConverter(args, dir);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(Listing(dir), QStringList());
    }

    void aProblemIsOneLineWhateverTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown"); // how the name appears in the line
        QTest::newRow("newline") << "IMG\n0001.jpg"
                                 << "IMG\\n0001.jpg";
        QTest::newRow("carriage return") << "IMG\r0001.jpg"
                                         << "IMG\\r0001.jpg";
        QTest::newRow("tab") << "IMG\t0001.jpg"
                             << "IMG\\t0001.jpg";
        QTest::newRow("escape") << "IMG\x1b[31m.jpg"
                                << "IMG\\x1b[31m.jpg";
        QTest::newRow("backslash") << "IMG\\n.jpg"
                                   << "IMG\\\\n.jpg";
        QTest::newRow("non-Latin")
            << QString::fromUtf8("Фото 1.jpg") << QString::fromUtf8("Фото 1.jpg");
    }
    void aProblemIsOneLineWhateverTheName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString dir = path("names");
        QVERIFY(QDir().mkpath(dir));
        const QString p = dir + "/" + name;
        QVERIFY(WriteAll(p, "not a picture"));
        const QString out = dir + "/movie.swf";
        const QList<QStringList> runs{{p, "-o", out},
                                      {"-r", "1", goods_[0], p, "-o", out},
                                      {"--skip-bad", "-r", "1", goods_[0], p, "-o", out},
                                      {"--check", goods_[0], p}};
        for (const QStringList& args : runs) {
            const Run r = RunConverter(args);
            const QStringList lines = r.errLines();
            QVERIFY2(lines.size() == 1, r.err.constData());
            QVERIFY2(lines[0].contains(QString(dir + "/" + shown + ": ")), r.err.constData());
            const bool alone = args.size() == 3 && args[0] != "--check";
            QVERIFY(lines[0].startsWith(alone ? "jpeg2swf: [1/1] " : "jpeg2swf: [2/2] "));
        }
        QFile::remove(p);
        QFile::remove(out);
    }

    // Bytes after the image's end marker (a camera's padding, a copy gone wrong) are never
    // read into memory: a picture followed by 1 GiB of zeros converts and checks under a 256 MB
    // address-space limit, to the movie of the picture alone.
    void aLongTailAfterTheImageCostsNoMemory_data() {
        QTest::addColumn<QStringList>("args"); // IN: the picture with its tail
        QTest::newRow("one to one") << QStringList{"IN", "-o", "OUT"};
        QTest::newRow("many to one") << QStringList{"-r", "2", "IN", "GOOD", "IN", "-o", "OUT"};
        QTest::newRow("compressed") << QStringList{"-z", "-r", "2", "GOOD", "IN", "-o", "OUT"};
        QTest::newRow("check") << QStringList{"--check", "IN", "GOOD", "IN"};
    }
    void aLongTailAfterTheImageCostsNoMemory() {
        QFETCH(QStringList, args);
        const QString dir = path("tail");
        QVERIFY(QDir().mkpath(dir));
        const QString in = dir + "/tail.jpg";
        if (!QFile::exists(in)) {
            QVERIFY(WriteAll(in, baseline_));
            QFile f(in);
            QVERIFY(f.resize(baseline_.size() + (qint64{1} << 30))); // sparse: no disk used
        }
        const QString out = dir + "/tail.swf", plain = dir + "/plain.swf";
        const QString alone = dir + "/alone.jpg";
        QVERIFY(WriteAll(alone, baseline_));
        QStringList tailed = args, clean = args;
        for (int i = 0; i < args.size(); ++i) {
            const QString a = args[i];
            tailed[i] = a == "IN" ? in : a == "GOOD" ? goods_[0] : a == "OUT" ? out : a;
            clean[i] = a == "IN" ? alone : a == "GOOD" ? goods_[0] : a == "OUT" ? plain : a;
        }
        const Run r = RunConverter(tailed, QString(), [] {
#ifndef __SANITIZE_ADDRESS__
            // A sanitizer build's converter reserves far more address space than it uses: there
            // the movie alone is checked, the bound by the plain build.
            rlimit lim{256u << 20, 256u << 20};
            ::setrlimit(RLIMIT_AS, &lim);
#endif
        });
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        if (args.contains("--check"))
            return;
        QCOMPARE(RunConverter(clean).exitCode, 0);
        QCOMPARE(ReadAll(out), ReadAll(plain));
    }

    // Damage that once got through (a crash, or movies some player could not show), kept as
    // fixtures, and damage made here: each is refused with one line and no file, or (markers
    // after the scan) gives a movie ffmpeg decodes without a word.
    void strictCheck_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason"); // the end of the line refusing it, where it matters
        const QDir fixtures(vm::test::SourceFolder() + "/tests/jpeg2swf/fixtures/damaged");
        const QStringList files = fixtures.entryList({"*.jpg"}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 6);
        for (const QString& f : files) {
            // A component no scan codes shows as flat grey (wrong colours) in libjpeg.
            const QString reason =
                f.contains("component-without-scan")
                    ? QStringLiteral("JPEG data is corrupt (a component has no scan)")
                    : QString();
            QTest::newRow(qPrintable(f))
                << ReadAll(fixtures.filePath(f)) << f.startsWith("exif-after") << reason;
        }
        const int sos = int(baseline_.indexOf(QByteArray("\xFF\xDA", 2)));
        QByteArray stray = baseline_;
        stray.insert(sos, QByteArray("\x12\x34\x56", 3));
        QTest::newRow("stray bytes between segments") << stray << false << QString();
        QByteArray huff = baseline_;
        const int dht = int(huff.indexOf(QByteArray("\xFF\xC4", 2)));
        huff[dht + 5 + 2] = char(huff[dht + 5 + 2] + 3); // more 3-bit codes than there are
        QTest::newRow("over-subscribed Huffman table") << huff << false << QString();
        QByteArray rst = baseline_;
        rst.insert(sos, QByteArray("\xFF\xD0", 2));
        QTest::newRow("restart marker outside a scan") << rst << false << QString();
        QByteArray trailing = baseline_;
        trailing.insert(trailing.size() - 2, QByteArray("\xFF\xFE\x00\x05"
                                                        "abc",
                                                        7));
        QTest::newRow("comment after the scan") << trailing << true << QString();
        // Markers of hierarchical JPEG (DHP, EXP) and of JPEG extensions (JPGn): libjpeg stops
        // at them, so no player can be expected to read past them.
        const QString hierarchical = QStringLiteral("hierarchical JPEG is not supported");
        const int eoi = int(baseline_.size()) - 2;
        const struct {
            const char* name;
            int at;
            QByteArray segment;
            QString reason;
        } markers[] = {
            {"DHP after the scan", eoi, QByteArray("\xFF\xDE\x00\x04\x00\x00", 6), hierarchical},
            {"EXP after the scan", eoi, QByteArray("\xFF\xDF\x00\x03\x11", 5), hierarchical},
            {"JPG0 after the scan", eoi, QByteArray("\xFF\xF0\x00\x02", 4),
             QStringLiteral("JPEG extensions are not supported (marker 0xF0)")},
            {"JPG13 before the scan", sos, QByteArray("\xFF\xFD\x00\x03\x01", 5),
             QStringLiteral("JPEG extensions are not supported (marker 0xFD)")},
        };
        for (const auto& m : markers) {
            QByteArray data = baseline_;
            data.insert(m.at, m.segment);
            QTest::newRow(m.name) << data << false << m.reason;
        }
    }
    void strictCheck() {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        const QString dir = path("strict");
        QVERIFY(QDir().mkpath(dir));
        const QString in = dir + "/in.jpg", out = dir + "/out.swf";
        QVERIFY(WriteAll(in, data));
        QFile::remove(out);
        const Run check = RunConverter({"--check", in});
        const Run r = RunConverter({in, "-o", out});
        QVERIFY2(!r.crashed && (r.exitCode == 0 || r.exitCode == 1), r.err.constData());
        QCOMPARE(r.exitCode, accepted ? 0 : 1);
        QCOMPARE(check.exitCode, r.exitCode); // --check says what a conversion does
        const QStringList expected =
            accepted ? QStringList{"in.jpg", "out.swf"} : QStringList{"in.jpg"};
        QCOMPARE(Listing(dir), expected);
        if (!accepted) {
            QCOMPARE(r.errLines().size(), 1);
            QCOMPARE(check.errLines(), r.errLines());
            if (!reason.isEmpty())
                QCOMPARE(r.errLines()[0], QStringLiteral("jpeg2swf: [1/1] %1: %2").arg(in, reason));
            return;
        }
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        VERIFY_FFMPEG_DECODES(out);
        QVERIFY(!ReadAll(out).contains("Exif"));
    }
};

QTEST_GUILESS_MAIN(TestMovieInputs)
#include "tst_movie_inputs.moc"
