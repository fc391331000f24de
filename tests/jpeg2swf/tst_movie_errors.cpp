// The converter refuses what it cannot convert: bad input, failed writes and wrong command
// lines end with an exit code and one line on stderr, never with a bad or partial movie, and
// an older movie of the same name stays as it was.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace movie;

namespace {

QByteArray Patched(QByteArray data, qsizetype at, const QByteArray& with) {
    data.replace(at, with.size(), with);
    return data;
}
int SofOffset(const QByteArray& j) {
    for (qsizetype i = 2; i + 1 < j.size(); ++i)
        if (static_cast<unsigned char>(j[i]) == 0xFF &&
            (static_cast<unsigned char>(j[i + 1]) == 0xC0 ||
             static_cast<unsigned char>(j[i + 1]) == 0xC2))
            return int(i);
    return -1;
}
// The data with `n` pseudo-random bytes (never 0xFF) written over the middle of the scan.
QByteArray ScrambledScan(const QByteArray& j, int n, quint32 seed) {
    const int scan = ScanDataOffset(j);
    QByteArray d = j;
    const qsizetype at = scan + (j.size() - scan) / 2;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        d[at + i] = char((seed >> 24) % 0xFF);
    }
    return d;
}
// The first of the scrambled copies (seeds 1 to 99) that does not decode cleanly; empty if none.
QByteArray DamagedCopy(const QByteArray& j) {
    for (quint32 seed = 1; seed < 100; ++seed) {
        const QByteArray d = ScrambledScan(j, 24, seed);
        if (!DecodesCleanly(d))
            return d;
    }
    return {};
}

} // namespace

class TestMovieErrors : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString good_;
    QByteArray baseline_;

    QString path(const QString& name) const { return tmp_.filePath(name); }

    // Makes the bad input of a row; returns its path.
    QString makeBadInput(const QString& what, const QString& dir) {
        const QString p = dir + "/bad input.jpg";
        const QByteArray prog = EncodeJpeg(Pattern(96, 64, 1), Kind::Progressive);
        const QByteArray cmyk = EncodeJpeg(Pattern(96, 64, 1), Kind::Cmyk);
        const QByteArray exif = WithExifOrientation(baseline_, 6);
        const int sof = SofOffset(baseline_);
        const int scan = ScanDataOffset(baseline_);
        QByteArray data;
        if (what == "missing")
            return p;
        if (what == "folder") {
            QDir().mkpath(p);
            return p;
        }
        if (what == "empty") {
            data = "";
        } else if (what == "png renamed") {
            QImage img(16, 16, QImage::Format_RGB32);
            img.fill(Qt::red);
            img.save(p, "PNG");
            return p;
        } else if (what == "text") {
            data = "This is not a picture.\n";
        } else if (what == "soi and eoi only") {
            data = QByteArray("\xFF\xD8\xFF\xD9", 4);
        } else if (what == "cut after the header") {
            data = baseline_.left(scan);
        } else if (what == "cut in the scan") {
            data = baseline_.left(scan + (baseline_.size() - scan) / 2);
        } else if (what == "progressive, cut") {
            data = prog.left(prog.size() * 7 / 10);
        } else if (what == "cmyk, cut") {
            data = cmyk.left(cmyk.size() * 6 / 10);
        } else if (what == "turned, cut") {
            data = exif.left(exif.size() * 6 / 10);
        } else if (what == "marker in the scan") {
            const qsizetype at = scan + (baseline_.size() - scan) / 2;
            data = Patched(baseline_, at, QByteArray("\xFF\xD3", 2));
        } else if (what == "garbage in the scan") {
            data = DamagedCopy(baseline_);
        } else if (what == "wrong restart marker") {
            data = EncodeJpeg(Pattern(96, 64, 1), Kind::Restarts);
            const qsizetype rst = data.indexOf(QByteArray("\xFF\xD1", 2), ScanDataOffset(data));
            if (rst > 0)
                data[rst + 1] = char(0xD5);
        } else if (what == "bytes after the last block") {
            // A fill byte, then what reads as a stuffed zero and more of the scan's data up to
            // the end marker.
            data = baseline_;
            data.insert(data.size() - 2, QByteArray("\xFF\xFF\x00\x00\x08stray!", 11));
        } else if (what == "progressive, garbage in a scan") {
            data = DamagedCopy(prog);
        } else if (what == "zero width") {
            data = Patched(baseline_, sof + 7, QByteArray("\x00\x00", 2));
        } else if (what == "zero height") {
            data = Patched(baseline_, sof + 5, QByteArray("\x00\x00", 2));
        } else if (what == "absurd size") {
            data = Patched(baseline_, sof + 5, QByteArray("\xFF\xFF\xFF\xFF", 4));
        } else if (what == "no frame header") {
            const int len = (static_cast<unsigned char>(baseline_[sof + 2]) << 8) |
                            static_cast<unsigned char>(baseline_[sof + 3]);
            data = baseline_.left(sof) + baseline_.mid(sof + 2 + len); // SOF gone
        }
        if (!data.isEmpty() || what == "empty")
            WriteAll(p, data);
        return p;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY2(QFileInfo(vm::test::Jpeg2SwfPath()).isExecutable(), "converter not built");
        baseline_ = EncodeJpeg(Pattern(96, 64, 1), Kind::Baseline);
        good_ = path("good.jpg");
        QVERIFY(WriteAll(good_, baseline_));
    }

    void badInputIsRefused_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("manyToOne"); // the bad file between two good ones
        for (const char* w :
             {"missing", "folder", "empty", "png renamed", "text", "soi and eoi only",
              "cut after the header", "cut in the scan", "progressive, cut", "cmyk, cut",
              "turned, cut", "marker in the scan", "garbage in the scan", "wrong restart marker",
              "progressive, garbage in a scan", "zero width", "zero height", "absurd size",
              "no frame header"})
            QTest::newRow(w) << QString::fromLatin1(w) << false;
        QTest::newRow("bytes after the last block") << "bytes after the last block" << false;
        for (const char* w : {"missing", "text", "cut in the scan", "garbage in the scan"})
            QTest::addRow("%s, among good ones", w) << QString::fromLatin1(w) << true;
    }
    void badInputIsRefused() {
        QFETCH(QString, what);
        QFETCH(bool, manyToOne);
        const QString dir = path(QString(QTest::currentDataTag()).replace(',', '_'));
        QVERIFY(QDir().mkpath(dir));
        const QString bad = makeBadInput(what, dir);
        QVERIFY(what == "missing" || QFileInfo::exists(bad));
        if (QFileInfo(bad).isFile() && what != "empty" && what != "text" && what != "png renamed")
            QVERIFY2(!DecodesCleanly(ReadAll(bad)), "the fixture is not damaged");
        QVERIFY(QDir().mkpath(dir + "/out"));
        const QString out = dir + "/out/movie.swf";
        const QStringList args = manyToOne ? QStringList{"-r", "1", good_, bad, good_, "-o", out}
                                           : QStringList{bad, "-o", out};

        // No movie where there was none ...
        Run r = RunConverter(args, QString(), {}, 30000);
        QVERIFY2(!r.timedOut, "converter did not finish in 30 s");
        QCOMPARE(r.exitCode, 1);
        QStringList lines = r.errLines();
        QVERIFY2(lines.size() == 1 && lines[0].contains(bad), r.err.constData());
        QCOMPARE(Listing(dir + "/out"), QStringList());

        // ... and the older movie untouched where there was one.
        const QByteArray old = "an older movie";
        QVERIFY(WriteAll(out, old));
        r = RunConverter(args, QString(), {}, 30000);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(ReadAll(out), old);
        QCOMPARE(Listing(dir + "/out"), QStringList{"movie.swf"});
    }

    void failedWritesLeaveNoMovie_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("output folder missing") << "output folder missing";
        QTest::newRow("output under a regular file") << "output under a regular file";
        QTest::newRow("output is a folder") << "output is a folder";
        QTest::newRow("disk full (file size limit)") << "disk full";
        QTest::newRow("read-only folder") << "read-only folder";
    }
    void failedWritesLeaveNoMovie() {
        QFETCH(QString, what);
        const QString dir = path("w " + what);
        QVERIFY(QDir().mkpath(dir));
        QString out = dir + "/movie.swf";
        std::function<void()> setup;
        // A movie much larger than the limit below.
        const QString big = path("big.jpg");
        QVERIFY(WriteAll(big, EncodeJpeg(Pattern(300, 200, 2), Kind::Baseline444, 98)));
        if (what == "output folder missing") {
            out = dir + "/not there/movie.swf";
        } else if (what == "output under a regular file") {
            QVERIFY(WriteAll(dir + "/plain", "x"));
            out = dir + "/plain/movie.swf";
        } else if (what == "output is a folder") {
            QVERIFY(QDir().mkpath(out));
        } else if (what == "disk full") {
            QVERIFY(WriteAll(out, "an older movie"));
            setup = [] {
                // Writes past 16 KB fail with EFBIG instead of killing the process.
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit lim{16384, 16384};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            };
        } else if (what == "read-only folder") {
            if (::geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        }
        const QStringList before = Listing(dir);
        const QByteArray oldBytes = ReadAll(out);
        const Run r = RunConverter({"-r", "1", big, good_, big, "-o", out}, QString(), setup);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.errLines();
        QVERIFY2(lines.size() == 1 && lines[0].contains(QFileInfo(out).fileName()),
                 r.err.constData());
        QCOMPARE(Listing(dir), before);
        if (what == "output is a folder")
            QCOMPARE(Listing(out), QStringList());
        else
            QCOMPARE(ReadAll(out), oldBytes);
        QVERIFY(!QFileInfo::exists(dir + "/not there"));
    }

    void aLinkAtTheOutputIsNeverFollowed_data() {
        QTest::addColumn<QString>("linkOwner"); // who plants the link: "me" or "nobody"
        QTest::addColumn<QString>("runAs");     // who runs the converter
        QTest::newRow("my own link") << "me"
                                     << "me";
        QTest::newRow("another user's link in a sticky folder") << "nobody"
                                                                << "me";
        QTest::newRow("my link, converter run by another user") << "me"
                                                                << "nobody";
    }
    void aLinkAtTheOutputIsNeverFollowed() {
        // The movie replaces the link itself; the file it points at stays as it was. In a sticky
        // folder another user's link cannot be replaced by an ordinary user: the run fails.
        QFETCH(QString, linkOwner);
        QFETCH(QString, runAs);
        const passwd* nobody = ::getpwnam("nobody");
        if ((linkOwner == "nobody" || runAs == "nobody") && (::geteuid() != 0 || !nobody))
            QSKIP("needs root and a user 'nobody'");
        const QString dir = path("link " + QString(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 01777) == 0);
        ::chmod(QFile::encodeName(tmp_.path()).constData(), 0755);
        const QString target = path("precious " + QString(QTest::currentDataTag()));
        QVERIFY(WriteAll(target, "precious"));
        const QString out = dir + "/movie.swf";
        QVERIFY(QFile::link(target, out));
        if (linkOwner == "nobody")
            QVERIFY(::lchown(QFile::encodeName(out).constData(), nobody->pw_uid, nobody->pw_gid) ==
                    0);
        std::function<void()> setup;
        QString in = good_;
        if (runAs == "nobody") {
            in = dir + "/in.jpg";
            QVERIFY(WriteAll(in, baseline_));
            const uid_t uid = nobody->pw_uid;
            const gid_t gid = nobody->pw_gid;
            setup = [uid, gid] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                    ::_exit(99);
            };
        }
        const Run r = RunConverter({in, "-o", out}, QString(), setup);
        QCOMPARE(ReadAll(target), QByteArray("precious"));
        const QFileInfo link(out);
        if (runAs == "me") {
            QCOMPARE(r.exitCode, 0);
            QVERIFY(!link.isSymLink());
            QCOMPARE(ReadMovie(ReadAll(out)).error, QString());
        } else {
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.errLines().size(), 1);
            QVERIFY(link.isSymLink());
        }
        QStringList expected{"movie.swf"};
        if (runAs == "nobody")
            expected.prepend("in.jpg");
        QCOMPARE(Listing(dir), expected);
    }

    void nothingIsLeftBehind() {
        // Killed at any moment, the converter leaves nothing in the output folder; a name of
        // 254 bytes (temporary names are short) is written.
        const QString dir = path("kill");
        QVERIFY(QDir().mkpath(dir + "/out"));
        const QString big = dir + "/big.jpg";
        QVERIFY(WriteAll(big, EncodeJpeg(Pattern(1600, 1200, 3, false), Kind::Baseline, 95)));
        QStringList args{"-r", "1"};
        for (int i = 0; i < 100; ++i)
            args << big;
        const QString out = dir + "/out/movie.swf";
        args << "-o" << out;
        for (int ms : {30, 120, 300, 600}) {
            QProcess p;
            p.start(vm::test::Jpeg2SwfPath(), args);
            QVERIFY(p.waitForStarted());
            QTest::qWait(ms);
            p.kill();
            p.waitForFinished();
            const QStringList left = Listing(dir + "/out");
            QVERIFY2(left.isEmpty() || left == QStringList{"movie.swf"},
                     qPrintable(left.join(", ")));
            if (!left.isEmpty())
                QCOMPARE(ReadMovie(ReadAll(out)).error, QString()); // finished before the kill
            QFile::remove(out);
        }
        const QString longName = dir + "/out/" + QString(250, 'n') + ".swf";
        Run r = RunConverter({good_, "-o", longName});
        QCOMPARE(r.exitCode, 0);
        r = RunConverter({good_, "-o", longName}); // replacing it too
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(Listing(dir + "/out"), QStringList{QString(250, 'n') + ".swf"});
    }

    void anOutputThatIsAnInputIsRefused_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("same path") << "same";
        QTest::newRow("other spelling") << "dot";
    }
    void anOutputThatIsAnInputIsRefused() {
        // Writing the movie over a source picture would destroy it.
        QFETCH(QString, spelling);
        const QString dir = path("self " + spelling);
        QVERIFY(QDir().mkpath(dir));
        const QString in = dir + "/picture.jpg";
        QVERIFY(WriteAll(in, baseline_));
        QString out = in;
        if (spelling == "dot")
            out = dir + "/./picture.jpg";
        for (const QStringList& args :
             {QStringList{in, "-o", out}, QStringList{"-r", "1", good_, in, "-o", out}}) {
            const Run r = RunConverter(args);
            QVERIFY2(r.exitCode == 1 || r.exitCode == 2, qPrintable(QString::number(r.exitCode)));
            QCOMPARE(r.errLines().size(), 1);
            QCOMPARE(ReadAll(in), baseline_);
        }
    }

    void wrongCommandLinesAreUsageErrors_data() {
        QTest::addColumn<QStringList>("args"); // IN: a good input; OUT: the output
        QTest::addColumn<int>("exitCode");     // -1: 1 or 2
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("no output") << QStringList{"IN"} << 2;
        QTest::newRow("-o without a file") << QStringList{"IN", "-o"} << 2;
        QTest::newRow("no input") << QStringList{"-o", "OUT"} << 2;
        QTest::newRow("rate but no input") << QStringList{"-r", "2", "-o", "OUT"} << 2;
        QTest::newRow("unknown option") << QStringList{"-x", "IN", "-o", "OUT"} << 2;
        QTest::newRow("unknown long option") << QStringList{"--fast", "IN", "-o", "OUT"} << 2;
        QTest::newRow("-r without a value") << QStringList{"IN", "-o", "OUT", "-r"} << 2;
        for (const char* bad : {"0", "-1", "abc", "nan", "inf", "", "2x", "1e400"})
            QTest::addRow("-r '%s'", bad) << QStringList{"-r", bad, "IN", "IN", "-o", "OUT"} << 2;
        QTest::newRow("-r faster than players go")
            << QStringList{"-r", "1000", "IN", "-o", "OUT"} << -1;
        for (const char* bad : {"0", "101", "x", ""})
            QTest::addRow("-q '%s'", bad) << QStringList{"-q", bad, "IN", "-o", "OUT"} << 2;
        for (const char* bad : {"GGGGGG", "12345", "1234567", "12 345", ""})
            QTest::addRow("-b '%s'", bad) << QStringList{"-b", bad, "IN", "-o", "OUT"} << 2;
        for (const char* bad : {"0", "-5", "x", ""}) {
            QTest::addRow("-W '%s'", bad) << QStringList{"-W", bad, "IN", "-o", "OUT"} << 2;
            QTest::addRow("-H '%s'", bad) << QStringList{"-H", bad, "IN", "-o", "OUT"} << 2;
        }
        for (const char* bad : {"", "Loop", "none", "stop,loop"})
            QTest::addRow("--end '%s'", bad) << QStringList{"--end", bad, "IN", "-o", "OUT"} << 2;
        for (const char* bad : {"", "fill", "Cover", "contain cover"})
            QTest::addRow("--fit '%s'", bad) << QStringList{"--fit", bad, "IN", "-o", "OUT"} << 2;
        QTest::newRow("--fit twice")
            << QStringList{"--fit", "cover", "--fit", "cover", "IN", "-o", "OUT"} << 2;
        for (const char* bad : {"", "-1", "x", "nan", "inf", "1,5", "2s"}) {
            QTest::addRow("--crossfade '%s'", bad)
                << QStringList{"--crossfade", bad, "-r", "1", "IN", "IN", "-o", "OUT"} << 2;
        }
        QTest::newRow("--crossfade twice")
            << QStringList{"--crossfade", "1", "--crossfade", "1", "IN", "-o", "OUT"} << 2;
        for (const char* bad : {"", "clicks", "Time", "key"})
            QTest::addRow("--advance '%s'", bad)
                << QStringList{"--advance", bad, "IN", "-o", "OUT"} << 2;
        QTest::newRow("--advance twice")
            << QStringList{"--advance", "click", "--advance", "both", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--advance both without a rate")
            << QStringList{"--advance", "both", "IN", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--end loop with --no-loop")
            << QStringList{"--no-loop", "--end", "loop", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--audio without a file") << QStringList{"IN", "-o", "OUT", "--audio"} << 2;
        QTest::newRow("--audio ''") << QStringList{"--audio", "", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--audio twice")
            << QStringList{"--audio", "IN", "--audio", "IN", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--spread-over-audio without --audio")
            << QStringList{"--spread-over-audio", "IN", "IN", "-o", "OUT"} << 2;
        QTest::newRow("--spread-over-audio with -r") << QStringList{"--spread-over-audio",
                                                                    "--audio",
                                                                    "IN",
                                                                    "-r",
                                                                    "1",
                                                                    "IN",
                                                                    "IN",
                                                                    "-o",
                                                                    "OUT"}
                                                     << 2;
        QTest::newRow("--audio, several inputs, no rate")
            << QStringList{"--audio", "IN", "IN", "IN", "-o", "OUT"} << 2;
    }
    void wrongCommandLinesAreUsageErrors() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const QString dir = path("usage");
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        const QString out = dir + "/movie.swf";
        for (QString& a : args)
            if (a == "IN")
                a = good_;
            else if (a == "OUT")
                a = out;
        const Run r = RunConverter(args, dir);
        if (exitCode < 0)
            QVERIFY2(r.exitCode == 1 || r.exitCode == 2, qPrintable(QString::number(r.exitCode)));
        else
            QCOMPARE(r.exitCode, exitCode);
        QVERIFY(!r.err.trimmed().isEmpty());
        // The problem in one line (a usage error adds only the pointer to --help).
        if (exitCode == 2)
            QCOMPARE(r.errLines().filter(QRegularExpression("^jpeg2swf: ")).size(), 1);
        QCOMPARE(Listing(dir), QStringList());
    }

    void helpAndVersion_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-h") << "-h";
        QTest::newRow("--help") << "--help";
        QTest::newRow("--version") << "--version";
    }
    void helpAndVersion() {
        QFETCH(QString, option);
        const QString dir = path("help");
        QVERIFY(QDir().mkpath(dir));
        const Run r = RunConverter({option}, dir);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(!r.out.trimmed().isEmpty());
        if (option != "--version")
            QVERIFY(r.out.contains("-r") && r.out.contains("-o"));
        QCOMPARE(Listing(dir), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestMovieErrors)
#include "tst_movie_errors.moc"
