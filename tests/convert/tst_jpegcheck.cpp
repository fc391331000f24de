// "Remove Files That Are Not JPEG Images": the converter's check and the rows it removes.
#include "ConvertTestSupport.h"
#include "convert/JpegCheck.h"
#include "filelist/FileListModel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

using namespace vm;

namespace {
// A stand-in converter: for each file after "--check --" whose name holds "notes" it writes
// the converter's line about it, as the converter escapes it, then ends with 1 if it wrote
// any, else 0. before runs first.
const char* const StandInBody =
    "[ \"$1\" = --check ] && [ \"$2\" = -- ] || exit 2\n"
    "shift 2\n"
    "n=$#; i=0; bad=0\n"
    "for a; do i=$((i+1)); case \"$a\" in *notes*)\n"
    "  e=$(printf '%s' \"$a\" | sed 's/\\\\/\\\\\\\\/g')\n"
    "  echo \"jpeg2swf: [$i/$n] $e: not a JPEG file\" >&2; bad=1;; esac; done\n"
    "exit $bad\n";
} // namespace

class TestJpegCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString at(const QString& name) const { return dir_.filePath(name); }

    QString standIn(const QString& name, const QByteArray& before = {}) {
        const QString script = at(name);
        test::WriteFile(script, "#!/bin/sh\n" + before + "\n" + StandInBody);
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }

    // A photo-like JPEG of the given size, written by Qt.
    QByteArray photo(int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 255));
        const QString path = at("photo.tmp.jpg");
        img.save(path, "JPG", 90);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }

    void command() {
        const ConverterCommand c = CheckCommand("/app/jpeg2swf", {"-a.jpg", "b c.jpg"});
        QCOMPARE(c.program, QStringLiteral("/app/jpeg2swf"));
        QCOMPARE(c.arguments, QStringList({"--check", "--", "-a.jpg", "b c.jpg"}));
    }

    // Each line is taken by its place among the files (the line's [i/n] is place i - 1); the
    // reason comes without the path, also where the converter escaped it.
    void parse_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("two of three")
            << QByteArray("jpeg2swf: [1/3] /a\\x01\\tb.txt: not a JPEG file\n"
                          "jpeg2swf: [3/3] /c: d.jpg: JPEG data is "
                          "truncated\n")
            << QList<int>{0, 2} << QStringList{"not a JPEG file", "JPEG data is truncated"};
        QTest::newRow("other lines passed over")
            << QByteArray("warning: something\njpeg2swf: [2/3] /b\\\\x.jpg: empty file\r\n\n")
            << QList<int>{1} << QStringList{"empty file"};
        QTest::newRow("a path written otherwise stays")
            << QByteArray("jpeg2swf: [1/3] /elsewhere\\n.txt: not a JPEG file\n") << QList<int>{0}
            << QStringList{"/elsewhere\n.txt: not a JPEG file"};
        QTest::newRow("outside the files") << QByteArray("jpeg2swf: [0/3] x: bad\n"
                                                         "jpeg2swf: [4/3] y: bad\n"
                                                         "jpeg2swf: [2/5] z: bad\n")
                                           << QList<int>{} << QStringList{};
        QTest::newRow("a name that looks like a line")
            << QByteArray("jpeg2swf: [2/3] /b\\\\x.jpg: jpeg2swf: [1/3] q: bad\n"
                          "jpeg2swf: [2/3] /b\\\\x.jpg: told twice\n")
            << QList<int>{1} << QStringList{"jpeg2swf: [1/3] q: bad"};
    }
    void parse() {
        QFETCH(QByteArray, output);
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, reasons);
        const QStringList files{"/a\x01\tb.txt", "/b\\x.jpg", "/c: d.jpg"};
        QList<int> gotPositions;
        QStringList gotReasons;
        for (const CheckFailure& f : ParseCheckOutput(output, files)) {
            gotPositions << f.position;
            gotReasons << f.reason;
        }
        QCOMPARE(gotPositions, positions);
        QCOMPARE(gotReasons, reasons);
    }

    // The files go in order, each once, in batches of even size that give every process
    // several of them, with short command lines.
    void batches_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<int>("workers");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("none") << 0 << 10 << 2 << QList<qsizetype>{};
        QTest::newRow("one") << 1 << 10 << 2 << QList<qsizetype>{1};
        QTest::newRow("fewer than the batches wanted")
            << 5 << 10 << 2 << QList<qsizetype>{1, 1, 1, 1, 1};
        QList<qsizetype> card(15, 14);
        card << 1;
        QTest::newRow("a camera card, two cores") << 211 << 40 << 2 << card;
        QTest::newRow("a camera card, one core")
            << 211 << 40 << 1 << QList<qsizetype>(7, 27) + QList<qsizetype>{22};
        QTest::newRow("many files, eight cores")
            << 10000 << 40 << 8 << QList<qsizetype>(312, 32) + QList<qsizetype>{16};
        QTest::newRow("long paths")
            << 64 << 20000 << 1 << QList<qsizetype>(10, 6) + QList<qsizetype>{4};
    }
    void batches() {
        QFETCH(int, files);
        QFETCH(int, pathLength);
        QFETCH(int, workers);
        QFETCH(QList<qsizetype>, sizes);
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << QString(pathLength, QChar('a' + i % 26));
        const QList<CheckBatch> batches = CheckBatches(paths, workers);
        QList<qsizetype> got;
        qsizetype next = 0;
        for (const CheckBatch& b : batches) {
            QCOMPARE(b.first, next);
            next += b.count;
            got << b.count;
        }
        QCOMPARE(got, sizes);
    }

    // The refused rows go, repeats included; the box names them and its details give one
    // line per file, its path as listed and the reason; the bar counts the files checked and
    // the wait pointer shows meanwhile.
    void removesRefusedRows() {
        FileListModel list;
        const QStringList rows{
            "/p/a.jpg", "/p/notes.txt", "/p/b.jpg", "/p/notes.txt", "/p/back\\slash notes.txt",
            "/p/c.jpg"};
        for (const QString& r : rows)
            list.append(r);
        test::ScriptedDesktop desktop;
        test::FakeControls bar;
        RemoveNonJpegRows(list, desktop, standIn("conv"), &bar);
        QCOMPARE(list.paths(), QStringList({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
        QCOMPARE(desktop.messages(),
                 QStringList{"These 3 files are not JPEG images and were removed from the "
                             "list:\r\n\r\n/p/notes.txt\r\n/p/notes.txt\r\n/p/back\\slash "
                             "notes.txt"});
        QCOMPARE(desktop.boxes[0].details, QString("/p/notes.txt: not a JPEG file\n"
                                                   "/p/back\\slash notes.txt: not a JPEG file"));
        QVERIFY(desktop.pointerHistory.contains(Pointer::Wait));
        QCOMPARE(desktop.pointer(), Pointer::Default);
        QCOMPARE(bar.textHistory.first(), CheckingText(0, 6));
        QVERIFY(bar.textHistory.contains(CheckingText(6, 6)));
        QCOMPARE(bar.barText, QString("Progress Bar"));
        QCOMPARE(bar.barValue, 0.0);
        QVERIFY(bar.valueHistory.contains(100.0));
        QVERIFY(std::is_sorted(bar.valueHistory.begin(), bar.valueHistory.end() - 1));

        desktop.boxes.clear();
        RemoveNonJpegRows(list, desktop, standIn("conv-all-good"));
        QCOMPARE(list.paths(), QStringList({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}));
        QCOMPARE(desktop.messages(), QStringList{AllJpegMessage});
    }

    // A converter that gives no verdict leaves the list alone and the box says why, in
    // plain words; the other processes are stopped.
    void checkThatFailsLeavesTheList_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong command line") << QByteArray("exit 2") << "exit code 2";
        QTest::newRow("refuses, names none") << QByteArray("exit 1") << "named none";
        QTest::newRow("says why") << QByteArray("echo 'jpeg2swf: out of memory' >&2; exit 1")
                                  << "jpeg2swf: out of memory";
        QTest::newRow("killed") << QByteArray("kill -KILL $$")
                                << "The converter was killed by signal 9 (SIGKILL).";
        QTest::newRow("missing") << QByteArray("MISSING") << "the program was not found";
    }
    void checkThatFailsLeavesTheList() {
        QFETCH(QByteArray, before);
        QFETCH(QString, why);
        FileListModel list;
        for (int i = 0; i < 40; ++i)
            list.append(QString("/p/notes%1.txt").arg(i));
        const QStringList rows = list.paths();
        QString conv = standIn("conv-fails", before);
        if (before == "MISSING")
            conv = at("no-such-converter");
        test::ScriptedDesktop desktop;
        test::FakeControls bar;
        RemoveNonJpegRows(list, desktop, conv, &bar);
        QCOMPARE(list.paths(), rows);
        QCOMPARE(desktop.messages(), QStringList{"The files could not be checked."});
        QVERIFY2(desktop.boxes[0].details.contains(why), qPrintable(desktop.boxes[0].details));
        QCOMPARE(bar.barText, QString("Progress Bar"));
        QCOMPARE(desktop.pointer(), Pointer::Default);
    }

    // As many converters run at once as there are workers: each stand-in waits until it
    // sees the others running (or gives up after a while and fails the check).
    void checksRunSideBySide_data() {
        QTest::addColumn<int>("workers");
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }
    void checksRunSideBySide() {
        QFETCH(int, workers);
        const QString marks = at(QString("running-%1").arg(workers));
        QDir().mkpath(marks);
        const QByteArray before =
            QString("touch '%1'/$$\n"
                    "t=0; while [ $(ls '%1' | wc -l) -lt %2 ]; do\n"
                    "  t=$((t+1)); [ $t -gt 300 ] && exit 2; sleep 0.05; done\n")
                .arg(marks)
                .arg(workers)
                .toUtf8();
        const QString conv = standIn(QString("conv-side-%1").arg(workers), before);
        QStringList files;
        for (int i = 0; i < workers * 8; ++i)
            files << QString("/p/%1notes.jpg").arg(i);
        test::ScriptedDesktop desktop;
        const CheckOutcome outcome = CheckFiles(desktop, conv, files, nullptr, workers);
        QVERIFY2(outcome.checked, qPrintable(outcome.error));
        QCOMPARE(outcome.failures.size(), files.size());
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(outcome.failures[i].position, i);
    }

    // Closing the window stops the check's converters too, as it stops a conversion's: each
    // process is gone once StopRunningTools returns.
    void stoppingEndsTheChecks() {
        const QString marks = at("stop-marks");
        QDir().mkpath(marks);
        const QString conv =
            standIn("conv-stop", QString("touch '%1'/$$; exec sleep 60\n").arg(marks).toUtf8());
        const QStringList files{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"};
        test::ScriptedDesktop desktop;
        desktop.realTime = true;
        QList<qint64> stopped;
        desktop.onYield = [&] {
            const QStringList pids = QDir(marks).entryList(QDir::Files);
            if (!stopped.isEmpty() || pids.size() < 2)
                return;
            StopRunningTools(200);
            for (const QString& pid : pids) {
                stopped << pid.toLongLong();
                if (::kill(pid_t(pid.toLongLong()), 0) == 0)
                    ::kill(pid_t(pid.toLongLong()), SIGKILL); // left running: the fault
                else
                    stopped.last() = -1;
            }
        };
        const CheckOutcome outcome = CheckFiles(desktop, conv, files, nullptr, 2);
        QCOMPARE(stopped, QList<qint64>({-1, -1}));
        QVERIFY(!outcome.checked);
        QVERIFY2(outcome.error.contains("SIGTERM"), qPrintable(outcome.error));
    }

    // The real converter: a text file, a raw camera file, a cut-off JPEG, a progressive one
    // with a colour no scan codes, a missing file and files named with a backslash or a
    // control character go, each told once by its own path; good JPEGs, also one named with
    // a leading '-' and an arithmetic-coded one, stay. The box says "damaged"
    // where a JPEG image is among them.
    void realConverter_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("heading");
        const QStringList notJpeg{"notes.txt", "IMG_0001.CR2", "back\\slash.txt", "tab\there.txt",
                                  "gone.jpg"};
        QTest::newRow("not JPEG images")
            << notJpeg << "These 5 files are not JPEG images and were removed from the list:";
        QTest::newRow("some damaged")
            << notJpeg + QStringList{"cut.jpg", "back\\slash cut.jpg"}
            << "These 7 files are not JPEG images or damaged and were removed from the list:";
        QTest::newRow("one damaged")
            << QStringList{"cut.jpg"}
            << "This file is a damaged JPEG image and was removed from the list:";
        QTest::newRow("a colour no scan codes")
            << QStringList{"no-red.jpg"}
            << "This file is a damaged JPEG image and was removed from the list:";
        QTest::newRow("one not JPEG")
            << QStringList{"notes.txt"}
            << "This file is not a JPEG image and was removed from the list:";
    }
    void realConverter() {
        QFETCH(QStringList, names);
        QFETCH(QString, heading);
        const QByteArray good = photo(320, 240);
        QTemporaryDir d;
        auto in = [&](const QString& n) { return d.filePath(n); };
        test::WriteFile(in("good.jpg"), good);
        test::WriteFile(in("-dash.jpg"), good);
        test::WriteFile(in("cut.jpg"), good.left(good.size() / 2));
        test::WriteFile(in("back\\slash cut.jpg"), good.left(good.size() / 3));
        for (const char* n : {"notes.txt", "back\\slash.txt", "tab\there.txt"})
            test::WriteFile(in(n), "holiday notes\n");
        test::WriteFile(in("IMG_0001.CR2"),
                        QByteArray("II*\0\x10\0\0\0CR\x02\0", 12) + QByteArray(4000, '\x11'));
        const QString fixtures = test::SourceFolder() + QStringLiteral("/tests/jpeg2swf/fixtures/");
        QVERIFY(QFile::copy(fixtures + "arithmetic.jpg", in("arithmetic.jpg")));
        QVERIFY(QFile::copy(fixtures + "damaged/progressive-component-without-scan.jpg",
                            in("no-red.jpg")));
        FileListModel list;
        list.append(in("good.jpg"));
        for (const QString& n : names)
            list.append(in(n));
        list.append(in("-dash.jpg"));
        list.append(in("arithmetic.jpg"));
        test::ScriptedDesktop desktop;
        RemoveNonJpegRows(list, desktop, test::Jpeg2SwfPath());
        QCOMPARE(list.paths(),
                 QStringList({in("good.jpg"), in("-dash.jpg"), in("arithmetic.jpg")}));
        QCOMPARE(desktop.boxes.size(), 1);
        const QStringList text = desktop.boxes[0].text.split("\r\n");
        QCOMPARE(text[0], heading);
        const QStringList lines = desktop.boxes[0].details.split('\n');
        QCOMPARE(lines.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(text[i + 2], in(names[i]));
            const QString prefix = in(names[i]) + ": ";
            QVERIFY2(lines[i].startsWith(prefix), qPrintable(lines[i]));
            const QString reason = lines[i].mid(prefix.size());
            QVERIFY2(!reason.isEmpty() && !reason.contains('\\') && !reason.contains(d.path()),
                     qPrintable(lines[i]));
            QCOMPARE(IsDamagedJpegReason(reason),
                     names[i].contains("cut") || names[i] == "no-red.jpg");
        }
    }
};

QTEST_MAIN(TestJpegCheck)
#include "tst_jpegcheck.moc"
