// The sentences of the box that ends a conversion run, from what the run found out.
#include "convert/ResultTexts.h"

#include <QTest>

using namespace vm;

Q_DECLARE_METATYPE(vm::MovieFolder)

namespace {
const QString Large = "The movie is %1 MB; \"Movie Options...\" can make it smaller.";
} // namespace

class TestResultTexts : public QObject {
    Q_OBJECT
private slots:
    void largeMovieNote_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("note");
        QTest::newRow("empty") << qint64(0) << QString();
        QTest::newRow("100 MB exactly") << qint64(100000000) << QString();
        QTest::newRow("one byte over") << qint64(100000001) << Large.arg(100);
        QTest::newRow("rounded down") << qint64(100499999) << Large.arg(100);
        QTest::newRow("rounded up") << qint64(100500000) << Large.arg(101);
        QTest::newRow("camera card") << qint64(338600000) << Large.arg(339);
        QTest::newRow("over 2 GiB") << qint64(4321987654) << Large.arg(4322);
    }
    void largeMovieNote() {
        QFETCH(qint64, bytes);
        QFETCH(QString, note);
        QCOMPARE(LargeMovieNote(bytes), note);
    }

    // The movie's path, then a note on a large movie, then one on the files left out.
    void manyToOneDone_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QString>("text");
        const QString done = "Done.\r\rSWF file created: /m/out put.swf";
        const QString skipped = "\r\r2 of 5 files were left out; see the details.";
        QTest::newRow("plain") << qint64(2000) << 0 << 5 << done;
        QTest::newRow("at the limit") << qint64(100000000) << 0 << 5 << done;
        QTest::newRow("large") << qint64(150000000) << 0 << 5 << done + "\r\r" + Large.arg(150);
        QTest::newRow("files left out") << qint64(2000) << 2 << 5 << done + skipped;
        QTest::newRow("large, files left out")
            << qint64(338600000) << 2 << 5 << done + "\r\r" + Large.arg(339) + skipped;
        QTest::newRow("all but one left out")
            << qint64(2000) << 999 << 1000
            << done + "\r\r999 of 1000 files were left out; see the details.";
    }
    void manyToOneDone() {
        QFETCH(qint64, bytes);
        QFETCH(int, leftOut);
        QFETCH(int, inputs);
        QFETCH(QString, text);
        QCOMPARE(ManyToOneDoneText({"/m/out put.swf", bytes, leftOut, inputs}), text);
    }

    // Where the movies are, then a note on the largest movie, then one on the files that
    // could not be converted; no text for movies that went to no known place.
    void oneToOneDone_data() {
        QTest::addColumn<MovieFolder>("where");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("text");
        const QString chosen = "Done.\r\rOutput SWF files are located in /out/ränder ";
        const QString beside = "Done.\r\rOutput SWF files are located in folder of original files";
        const QString failed = "\r\r3 of 7 files could not be converted; see the details.";
        QTest::newRow("chosen folder") << MovieFolder::Chosen << qint64(5000) << 0 << chosen;
        QTest::newRow("beside the images")
            << MovieFolder::BesideSource << qint64(5000) << 0 << beside;
        QTest::newRow("large") << MovieFolder::Chosen << qint64(100500000) << 0
                               << chosen + "\r\r" + Large.arg(101);
        QTest::newRow("some failed")
            << MovieFolder::BesideSource << qint64(5000) << 3 << beside + failed;
        QTest::newRow("large, some failed") << MovieFolder::Chosen << qint64(4321987654) << 3
                                            << chosen + "\r\r" + Large.arg(4322) + failed;
        QTest::newRow("no known place")
            << MovieFolder::None << qint64(4321987654) << 3 << QString();
    }
    void oneToOneDone() {
        QFETCH(MovieFolder, where);
        QFETCH(qint64, largest);
        QFETCH(int, failed);
        QFETCH(QString, text);
        // The folder as typed, blank at its end included; beside the images it is not named.
        QCOMPARE(OneToOneDoneText({where, "/out/ränder ", largest, failed, 7}), text);
    }

    // Why a run gave no output: our own words when it did not start, else how the converter
    // ended, with what it said under it.
    void failureReason_data() {
        QTest::addColumn<int>("startError");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found")
            << int(StartError::NotFound) << -1 << 0
            << " /app/jpeg2swf: the program was not found.\n"
            << "ignored"
            << "The converter could not be started (error 53): /app/jpeg2swf: the program was "
               "not found.";
        QTest::newRow("cannot run")
            << int(StartError::CannotRun) << -1 << 0 << "x: denied" << QString()
            << "The converter could not be started (error 75): x: denied";
        QTest::newRow("killed") << 0 << 137 << 9 << QString() << "  \n"
                                << "The converter was killed by signal 9 (SIGKILL).";
        QTest::newRow("exit code, with words")
            << 0 << 1 << 0 << QString() << "\njpeg2swf: no usable input\n"
            << "The converter ended with exit code 1.\njpeg2swf: no usable input";
        QTest::newRow("no output") << 0 << 0 << 0 << QString() << QString()
                                   << "The converter wrote no output file /m/a.swf.";
    }
    void failureReason() {
        QFETCH(int, startError);
        QFETCH(int, exitCode);
        QFETCH(int, signal);
        QFETCH(QString, errorText);
        QFETCH(QString, said);
        QFETCH(QString, reason);
        RunResult run;
        run.startError = StartError(startError);
        run.exitCode = exitCode;
        run.signal = signal;
        run.errorText = errorText;
        QCOMPARE(FailureReason(run, said, "/m/a.swf"), reason);
    }

    // The details name each file with its note, up to the limit, then say how many more.
    void fileNotes_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("last"); // how the text ends
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << "Left out:\n\n/p/0.jpg\nnot a JPEG file";
        QTest::newRow("at the limit") << int(MaxListedFiles) << "\n\n/p/999.jpg\nnot a JPEG file";
        QTest::newRow("over the limit")
            << int(MaxListedFiles) + 2
            << "\n\n/p/999.jpg\nnot a JPEG file\n\n... and 2 more files.";
    }
    void fileNotes() {
        QFETCH(int, files);
        QFETCH(QString, last);
        FileNotes notes("Left out:");
        for (int i = 0; i < files; ++i)
            notes.add(QString("/p/%1.jpg").arg(i), "not a JPEG file");
        QCOMPARE(notes.count(), files);
        const QString text = notes.text();
        QVERIFY2(text.endsWith(last), qPrintable(text.right(80)));
        QCOMPARE(text.isEmpty(), files == 0);
        QCOMPARE(text.count("not a JPEG file"), std::min<qsizetype>(files, MaxListedFiles));
    }

    // Empty parts leave no empty lines behind.
    void joinDetails_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("details");
        QTest::newRow("nothing") << QStringList{} << QString();
        QTest::newRow("all empty") << QStringList{"", ""} << QString();
        QTest::newRow("one") << QStringList{"", "a\nb", ""} << "a\nb";
        QTest::newRow("two") << QStringList{"a", "", "b"} << "a\n\nb";
    }
    void joinDetails() {
        QFETCH(QStringList, parts);
        QFETCH(QString, details);
        QCOMPARE(JoinDetails(parts), details);
        QCOMPARE(JoinNonEmpty(parts, "|"), QString(details).replace("\n\n", "|"));
    }
};

QTEST_GUILESS_MAIN(TestResultTexts)
#include "tst_resulttexts.moc"
