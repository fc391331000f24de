#include "app/CommandLine.h"

#include <QProcess>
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
        QTest::newRow("version is no path")
            << QStringList{p, "--version", "/a.jpg"} << QStringList{"/a.jpg"} << false << false;
        QTest::newRow("version after -- is a name")
            << QStringList{p, "--", "--version"} << QStringList{"/home/ann/pics/--version"} << false
            << false;
        QTest::newRow("unknown option")
            << QStringList{p, "--bogus", "/a.jpg"} << QStringList{"/a.jpg"} << false << true;
        QTest::newRow("double dash ends options")
            << QStringList{p, "--", "-h", "--odd.jpg", "--"}
            << QStringList{"/home/ann/pics/-h", "/home/ann/pics/--odd.jpg", "/home/ann/pics/--"}
            << false << false;
        QTest::newRow("lone dash is a name")
            << QStringList{p, "-"} << QStringList{"/home/ann/pics/-"} << false << false;
    }

    // Movies are played, not listed, whatever the case of their extension; the rest keep their
    // order.
    void movies() {
        const CommandLine cl = ParseCommandLine(
            {"velmarrow", "a.jpg", "show.swf", "/m/B.SWF", "c.jpg", "swf", "x.swf.jpg"},
            QStringLiteral("/p"));
        QCOMPARE(cl.movies, (QStringList{"/p/show.swf", "/m/B.SWF"}));
        QCOMPARE(cl.paths, (QStringList{"/p/a.jpg", "/p/c.jpg", "/p/swf", "/p/x.swf.jpg"}));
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
        QVERIFY(h.contains(QStringLiteral("\n  --version    show the version and exit\n")));
    }

    // The built program, without a display: --version and --help print and end at once,
    // like the converter's own --version.
    void theProgramPrintsItsVersionAndHelp_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("output"); // "VERSION" or "HELP"
        QTest::newRow("--version") << QStringList{"--version"} << "VERSION";
        QTest::newRow("--version first wins") << QStringList{"--version", "--help"} << "VERSION";
        QTest::newRow("--help lists --version") << QStringList{"--help"} << "HELP";
        QTest::newRow("with a file") << QStringList{"/a.jpg", "--version"} << "VERSION";
    }
    void theProgramPrintsItsVersionAndHelp() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, output);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VM_APP_DIR "/velmarrow"), arguments);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QCOMPARE(out, output == "VERSION" ? VersionText() : CommandLineHelp());
        QCOMPARE(VersionText(), QStringLiteral("velmarrow " VM_TEST_PROJECT_VERSION "\n"));
        // The converter answers in the same form.
        QProcess j;
        j.start(QStringLiteral(VM_JPEG2SWF), {"--version"});
        QVERIFY(j.waitForFinished(30000));
        QCOMPARE(QString::fromLocal8Bit(j.readAllStandardOutput()),
                 QString(VersionText()).replace("velmarrow", "jpeg2swf"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
