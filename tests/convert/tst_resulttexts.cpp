// The sentences of the box that ends a conversion run, from what the run found out.
#include "convert/ResultTexts.h"

#include <QTest>

using namespace vm;

Q_DECLARE_METATYPE(vm::ManyToOneDone)
Q_DECLARE_METATYPE(vm::OneToOneDone)
Q_DECLARE_METATYPE(vm::RunResult)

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
        QTest::addColumn<ManyToOneDone>("done");
        QTest::addColumn<QString>("text");
        const QString movie = "/m/out put.swf";
        const QString done = "Done.\r\rSWF file created: " + movie;
        const QString skipped = "\r\r2 of 5 files were left out; see the details.";
        QTest::newRow("plain") << ManyToOneDone{movie, 2000, 0, 5} << done;
        QTest::newRow("at the limit") << ManyToOneDone{movie, 100000000, 0, 5} << done;
        QTest::newRow("large") << ManyToOneDone{movie, 150000000, 0, 5}
                               << done + "\r\r" + Large.arg(150);
        QTest::newRow("files left out") << ManyToOneDone{movie, 2000, 2, 5} << done + skipped;
        QTest::newRow("large, files left out")
            << ManyToOneDone{movie, 338600000, 2, 5} << done + "\r\r" + Large.arg(339) + skipped;
        QTest::newRow("all but one left out")
            << ManyToOneDone{movie, 2000, 999, 1000}
            << done + "\r\r999 of 1000 files were left out; see the details.";
    }
    void manyToOneDone() {
        QFETCH(ManyToOneDone, done);
        QFETCH(QString, text);
        QCOMPARE(ManyToOneDoneText(done), text);
    }

    // Where the movies are (the folder as typed, a blank at its end included), then a note on
    // the largest movie, then one on the files that could not be converted; no text for movies
    // that went to no known place.
    void oneToOneDone_data() {
        QTest::addColumn<OneToOneDone>("done");
        QTest::addColumn<QString>("text");
        const QString folder = "/out/ränder ";
        const QString chosen = "Done.\r\rOutput SWF files are located in " + folder;
        const QString beside = "Done.\r\rOutput SWF files are located in folder of original files";
        const QString failed = "\r\r3 of 7 files could not be converted; see the details.";
        QTest::newRow("chosen folder")
            << OneToOneDone{MovieFolder::Chosen, folder, 5000, 0, 7} << chosen;
        QTest::newRow("beside the images")
            << OneToOneDone{MovieFolder::BesideSource, {}, 5000, 0, 7} << beside;
        QTest::newRow("large") << OneToOneDone{MovieFolder::Chosen, folder, 100500000, 0, 7}
                               << chosen + "\r\r" + Large.arg(101);
        QTest::newRow("some failed")
            << OneToOneDone{MovieFolder::BesideSource, {}, 5000, 3, 7} << beside + failed;
        QTest::newRow("large, some failed")
            << OneToOneDone{MovieFolder::Chosen, folder, 4321987654, 3, 7}
            << chosen + "\r\r" + Large.arg(4322) + failed;
        QTest::newRow("no known place")
            << OneToOneDone{MovieFolder::None, folder, 4321987654, 3, 7} << QString();
    }
    void oneToOneDone() {
        QFETCH(OneToOneDone, done);
        QFETCH(QString, text);
        QCOMPARE(OneToOneDoneText(done), text);
    }

    // Why a run gave no output: our own words when it did not start, else how the converter
    // ended, with what it said under it.
    void failureReason_data() {
        // Each run: why it did not start, exit code, signal, standard error, standard output.
        QTest::addColumn<RunResult>("run");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found")
            << RunResult{StartError::NotFound,
                         -1,
                         0,
                         " /app/jpeg2swf: the program was not found.\n",
                         {}}
            << "ignored"
            << "The converter could not be started (error 53): /app/jpeg2swf: the program was "
               "not found.";
        QTest::newRow("cannot run")
            << RunResult{StartError::CannotRun, -1, 0, "x: denied", {}} << QString()
            << "The converter could not be started (error 75): x: denied";
        QTest::newRow("killed") << RunResult{StartError::None, 137, 9, {}, {}} << "  \n"
                                << "The converter was killed by signal 9 (SIGKILL).";
        QTest::newRow("exit code, with words")
            << RunResult{StartError::None, 1, 0, {}, {}} << "\njpeg2swf: no usable input\n"
            << "The converter ended with exit code 1.\njpeg2swf: no usable input";
        QTest::newRow("no output") << RunResult{StartError::None, 0, 0, {}, {}} << QString()
                                   << "The converter wrote no output file /m/a.swf.";
    }
    void failureReason() {
        QFETCH(RunResult, run);
        QFETCH(QString, said);
        QFETCH(QString, reason);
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
