// Damaged copies of good JPEG files, made by a fixed sequence of byte flips, cuts and
// insertions: the converter either writes a whole, well-formed movie of a whole picture, or
// refuses with exit 1, one line on stderr and no output. It never crashes, hangs or leaves
// a partial file.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace movie;

class TestMovieMutations : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    void damagedCopies_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("orientation");
        QTest::newRow("baseline") << int(Kind::Baseline) << 1;
        QTest::newRow("progressive") << int(Kind::Progressive) << 1;
        QTest::newRow("cmyk") << int(Kind::Cmyk) << 1;
        QTest::newRow("turned") << int(Kind::Baseline) << 6;
        QTest::newRow("restart markers") << int(Kind::Restarts) << 1;
        QTest::newRow("arithmetic") << int(Kind::Arithmetic) << 1;
        QTest::newRow("arithmetic, restart markers") << int(Kind::ArithmeticRestarts) << 1;
        QTest::newRow("arithmetic progressive") << int(Kind::ArithmeticProgressive) << 1;
    }
    void damagedCopies() {
        QFETCH(int, kind);
        QFETCH(int, orientation);
        QByteArray good = EncodeJpeg(Pattern(48, 32, kind), static_cast<Kind>(kind), 85);
        if (orientation != 1)
            good = WithExifOrientation(good, orientation);
        const int scan = ScanDataOffset(good);
        QVERIFY(scan > 0);
        const QString in = tmp_.filePath("m.jpg");
        const QString out = tmp_.filePath("out/m.swf");
        QDir().mkpath(tmp_.filePath("out"));
        // The seed mixes kind and orientation, so each row gets its own sequence of damage, and
        // every run of a row repeats it exactly; the "turned" row differs from "baseline" only
        // through orientation 6.
        quint32 seed = 12345u + quint32(kind) * 7919u + quint32(orientation);
        // A linear congruential step; the result drops the low 8 bits and takes the rest modulo n,
        // so n must not be zero.
        auto next = [&seed](quint32 n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        int refused = 0, converted = 0, refusedButReadable = 0;
        QStringList readableNames;
        for (int i = 0; i < 80; ++i) {
            QByteArray d = good;
            // how picks the damage: 0 overwrites bytes, 1 truncates, 2 inserts a run of one byte,
            // 3 deletes.
            const int how = int(next(4));
            // Most damage lands in the headers, where the parsing is.
            const quint32 span = next(3) == 0 ? quint32(d.size()) : quint32(scan + 4);
            if (how == 0) {
                // The bound is drawn anew on each pass, so between one and three bytes are
                // overwritten.
                for (int k = 0; k < 1 + int(next(3)); ++k)
                    d[next(span)] = char(next(256));
            } else if (how == 1) {
                // The new length lies between 0 and size − 1, so at least one byte is always cut.
                d.truncate(qsizetype(next(quint32(d.size()))));
            } else if (how == 2) {
                d.insert(next(span), QByteArray(1 + int(next(8)), char(next(256))));
            } else {
                const quint32 at = next(span);
                d.remove(at, 1 + int(next(6)));
            }
            QVERIFY(WriteAll(in, d));
            // Clearing the old output keeps the existence check and the read below about this run
            // only.
            QFile::remove(out);
            const Run r = RunConverter({in, "-o", out}, QString(), {}, 30000);
            const QString what = QStringLiteral("mutation %1 (%2)").arg(i).arg(how);
            QVERIFY2(!r.timedOut && !r.crashed, qPrintable(what + ": crashed or hung"));
            if (r.exitCode == 1) {
                ++refused;
                // A refusal must be exactly one stderr line, and it must name the input path.
                QVERIFY2(r.errLines().size() == 1 && r.errLines()[0].contains(in),
                         qPrintable(what + ": " + QString::fromUtf8(r.err)));
                QVERIFY2(!QFile::exists(out), qPrintable(what + ": output left behind"));
                // A refused copy that libjpeg still reads whole is only counted and listed, not
                // failed: the converter may be stricter than the reader.
                if (JudgeJpeg(d).whole()) {
                    ++refusedButReadable, readableNames << QString::number(i);
                    // With VM_KEEP_MUTATIONS set, the copy is written beside the temporary
                    // directory, so it outlives the test.
                    if (qEnvironmentVariableIsSet("VM_KEEP_MUTATIONS"))
                        WriteAll(
                            tmp_.filePath(QStringLiteral("../refused-%1-%2.jpg").arg(kind).arg(i)),
                            d);
                }
                continue;
            }
            // Any exit other than 0 or 1 fails the row.
            QVERIFY2(r.exitCode == 0,
                     qPrintable(what + QStringLiteral(": exit %1").arg(r.exitCode)));
            ++converted;
            const Movie m = ReadMovie(ReadAll(out));
            const QStringList problems = Problems(m, 1);
            QVERIFY2(problems.isEmpty(), qPrintable(what + ": " + problems.join("; ")));
            // What went in was a whole picture, and so is what came out.
            const JpegVerdict src = JudgeJpeg(d);
            // The copy is saved before the check below, so a wrongly accepted input is kept even
            // when the check fails.
            if (qEnvironmentVariableIsSet("VM_KEEP_MUTATIONS") && !src.whole())
                WriteAll(tmp_.filePath(QStringLiteral("../accepted-%1-%2.jpg").arg(kind).arg(i)),
                         d);
            QVERIFY2(src.whole(),
                     qPrintable(what + ": accepted " + src.fatal + " " + src.messages.join(", ")));
            // The first stored bitmap must itself decode as a whole picture.
            const JpegVerdict stored = JudgeJpeg(m.bitmaps.begin()->second);
            QVERIFY2(stored.whole(), qPrintable(what + ": stored " + stored.fatal + " " +
                                                stored.messages.join(", ")));
            QFile::remove(out);
        }
        qInfo("%d converted, %d refused (%d of them read cleanly by libjpeg: %s)", converted,
              refused, refusedButReadable, qPrintable(readableNames.join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestMovieMutations)
#include "tst_movie_mutations.moc"
