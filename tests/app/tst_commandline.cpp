#include "app/CommandLine.h"

#include <QTest>

using namespace vm;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void paths_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("error");

        const QString p = QStringLiteral("velmarrow");
        QTest::newRow("no arguments") << QStringList{p} << QStringList{} << false << false;
        QTest::newRow("absolute paths in order, repeats kept")
            << QStringList{p, "/img/b.jpg", "/img/a.jpg", "/img/b.jpg"}
            << QStringList{"/img/b.jpg", "/img/a.jpg", "/img/b.jpg"} << false << false;
        QTest::newRow("relative paths from the working folder")
            << QStringList{p, "a.jpg", "sub/b.jpg", "../c.jpg", "."}
            << QStringList{"/home/ann/pics/a.jpg", "/home/ann/pics/sub/b.jpg", "/home/ann/c.jpg",
                           "/home/ann/pics"}
            << false << false;
        QTest::newRow("dots and doubled separators cleaned")
            << QStringList{p, "/img//x/./../a b.JPG", "/img/folder/"}
            << QStringList{"/img/a b.JPG", "/img/folder"} << false << false;
        QTest::newRow("empty argument skipped")
            << QStringList{p, "", "/a.jpg"} << QStringList{"/a.jpg"} << false << false;
        QTest::newRow("help") << QStringList{p, "--help", "/a.jpg"} << QStringList{"/a.jpg"} << true
                              << false;
        QTest::newRow("short help") << QStringList{p, "-h"} << QStringList{} << true << false;
        QTest::newRow("unknown option")
            << QStringList{p, "--bogus", "/a.jpg"} << QStringList{"/a.jpg"} << false << true;
        QTest::newRow("double dash ends options")
            << QStringList{p, "--", "-h", "--odd.jpg", "--"}
            << QStringList{"/home/ann/pics/-h", "/home/ann/pics/--odd.jpg", "/home/ann/pics/--"}
            << false << false;
        QTest::newRow("lone dash is a name")
            << QStringList{p, "-"} << QStringList{"/home/ann/pics/-"} << false << false;
    }

    void paths() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, paths);
        QFETCH(bool, help);
        QFETCH(bool, error);
        const CommandLine cl = ParseCommandLine(arguments, QStringLiteral("/home/ann/pics"));
        QCOMPARE(cl.paths, paths);
        QCOMPARE(cl.showHelp, help);
        QCOMPARE(!cl.error.isEmpty(), error);
    }

    void errorNamesTheFirstUnknownOption() {
        const CommandLine cl =
            ParseCommandLine({"velmarrow", "-x", "--y"}, QStringLiteral("/home/ann"));
        QCOMPARE(cl.error, QStringLiteral("velmarrow: unknown option -x"));
    }

    void helpNamesTheUsageAndTheConverter() {
        const QString h = CommandLineHelp();
        QVERIFY(h.startsWith(QStringLiteral("Usage: velmarrow [FILE|FOLDER]...\n")));
        QVERIFY(h.contains(QStringLiteral("jpeg2swf --help")));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
