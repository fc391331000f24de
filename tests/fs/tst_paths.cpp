/*
 * Tests the path helpers. The text functions run over one table for both separators, and the file
 * and attribute checks run on a temporary folder. DesktopFolderFrom is checked against homes built
 * by the test. GetDesktopFolder is checked by starting this same binary again as a child, with the
 * flag handled in main and a HOME of the test's making, and reading what it prints.
 */
#include "TestEnv.h"
#include "fs/Paths.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace vm;

namespace {
// The same table holds for both separators: "\" is written as "\\" in the rows and turned
// into the separator under test.
QString With(const char* text, QChar sep) {
    // Only backslashes are swapped, so for '\\' the row comes back unchanged; for '/',
    // "C:\\Img\\a.jpg" becomes "C:/Img/a.jpg".
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('\\'), sep);
    return s;
}
} // namespace

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void textFunctions_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QChar>("sep");
        struct Row {
            const char* function;
            const char* input;
            const char* expected;
        };
        // Each row runs once per separator; StripExtension takes no separator and cuts at the last
        // dot even inside a folder name, so "C:\\a.b\\c" gives "C:\\a". The CollapseSeparators
        // rows show runs halved pairwise in one pass: two separators become one, three become two,
        // four become two.
        const Row rows[] = {
            {"GetFileName", "C:\\Img\\a.jpg", "a.jpg"},
            {"GetFileName", "a.jpg", "a.jpg"},
            {"GetFileName", "C:\\Img\\", ""},
            {"GetFileName", "", ""},
            {"GetFolderPart", "C:\\Img\\a.jpg", "C:\\Img\\"},
            {"GetFolderPart", "C:\\", "C:\\"},
            {"GetFolderPart", "a.jpg", ""},
            {"StripExtension", "C:\\Img\\a.jpg", "C:\\Img\\a"},
            {"StripExtension", "a.tar.gz", "a.tar"},
            {"StripExtension", ".jpg", ".jpg"},
            {"StripExtension", "a.", "a"},
            {"StripExtension", "C:\\a.b\\c", "C:\\a"},
            {"StripExtension", "", ""},
            {"CollapseSeparators", "C:\\Out\\\\output.swf", "C:\\Out\\output.swf"},
            {"CollapseSeparators", "C:\\a\\\\\\b", "C:\\a\\\\b"},
            {"CollapseSeparators", "C:\\a\\\\\\\\b", "C:\\a\\\\b"},
            {"CollapseSeparators", "", ""},
        };
        // The separator is printed with %c as a plain char so the two runs of a row get distinct
        // names.
        for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/')})
            for (const Row& r : rows)
                QTest::addRow("%s %s [%c]", r.function, r.input, char(sep.unicode()))
                    << QString::fromLatin1(r.function) << With(r.input, sep)
                    << With(r.expected, sep) << sep;

        // A leading run: a network prefix with the backslash, an ordinary run with "/".
        struct Leading {
            const char* input;
            const char* withBackslash;
            const char* withSlash;
        };
        // With the backslash a leading run ends as a pair, even a single one, which is doubled;
        // with "/" the leading run follows the same pairwise rule as elsewhere, so three give two
        // and two give one.
        const Leading leading[] = {
            {"\\\\srv\\share\\\\x.swf", "\\\\srv\\share\\x.swf", "/srv/share/x.swf"},
            {"\\\\\\srv\\x", "\\\\srv\\x", "//srv/x"},
            {"\\dir\\x", "\\\\dir\\x", "/dir/x"},
            {"\\", "\\\\", "/"},
            {"\\\\", "\\\\", "/"},
        };
        // These rows are added one by one because their expected text differs per separator and
        // cannot come from With.
        for (const Leading& r : leading) {
            QTest::addRow("leading %s [\\]", r.input)
                << QStringLiteral("CollapseSeparators") << QString::fromLatin1(r.input)
                << QString::fromLatin1(r.withBackslash) << QChar(u'\\');
            QTest::addRow("leading %s [/]", r.input)
                << QStringLiteral("CollapseSeparators") << With(r.input, QLatin1Char('/'))
                << QString::fromLatin1(r.withSlash) << QChar(u'/');
        }
    }
    void textFunctions() {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QChar, sep);
        QString got;
        // Any function name other than the first three falls through to CollapseSeparators.
        if (function == QLatin1String("GetFileName"))
            got = GetFileName(input, sep);
        else if (function == QLatin1String("GetFolderPart"))
            got = GetFolderPart(input, sep);
        else if (function == QLatin1String("StripExtension"))
            got = StripExtension(input);
        else
            got = CollapseSeparators(input, sep);
        QCOMPARE(got, expected);
    }

    void fileSystemTestsNeverFail() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString file = folder + "/a.jpg";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        // IsDirectory has three answers: true, false, or no value when the path cannot be examined
        // at all (missing, empty, or holding a NUL). A trailing separator on a folder still gives
        // true.
        QCOMPARE(IsDirectory(folder), std::optional<bool>(true));
        QCOMPARE(IsDirectory(folder + "/"), std::optional<bool>(true));
        QCOMPARE(IsDirectory(file), std::optional<bool>(false));
        QCOMPARE(IsDirectory(folder + "/missing"), std::nullopt);
        QCOMPARE(IsDirectory(QString()), std::nullopt);
        QCOMPARE(IsDirectory(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), std::nullopt);

        // FileExists holds for folders as well as files.
        QVERIFY(FileExists(file));
        QVERIFY(FileExists(folder));
        QVERIFY(!FileExists(folder + "/missing"));
        QVERIFY(!FileExists(QString()));
    }

    void attributesAreMappedOntoThisPlatform() {
        QTemporaryDir dir;
        const QString d = dir.path();
        // touch reports whether the file could be created; the QFile closes it when the lambda
        // returns.
        auto touch = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(d + "/plain.jpg"));
        QVERIFY(touch(d + "/.hidden.jpg"));
        QVERIFY(touch(d + "/locked.jpg"));
        // Only read rights are left, so the file is read-only.
        QVERIFY(QFile::setPermissions(d + "/locked.jpg", QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QDir(d).mkdir("sub"));
        QVERIFY(QDir(d).mkdir(".cache"));
        QVERIFY(QFile::link(d + "/plain.jpg", d + "/link.jpg"));
        QVERIFY(QFile::link(d + "/sub", d + "/linkdir"));
        QVERIFY(QFile::link(d + "/gone", d + "/dangling"));

        // The values build on one another. A plain file gives 32, and a name starting with a dot
        // adds 2. A read-only file adds 1. A folder gives 16, or 18 when hidden. A link adds 1024
        // to what its target gives, and a dangling link gives 1024 alone. A missing or empty path
        // gives no value.
        QCOMPARE(FileAttributes(d + "/plain.jpg"), std::optional<int>(32));
        QCOMPARE(FileAttributes(d + "/.hidden.jpg"), std::optional<int>(34));
        QCOMPARE(FileAttributes(d + "/locked.jpg"), std::optional<int>(33));
        QCOMPARE(FileAttributes(d + "/sub"), std::optional<int>(16));
        QCOMPARE(FileAttributes(d + "/sub/"), std::optional<int>(16));
        QCOMPARE(FileAttributes(d + "/.cache"), std::optional<int>(18));
        QCOMPARE(FileAttributes(d + "/link.jpg"), std::optional<int>(1024 + 32));
        QCOMPARE(FileAttributes(d + "/linkdir"), std::optional<int>(1024 + 16));
        QCOMPARE(FileAttributes(d + "/dangling"), std::optional<int>(1024));
        QCOMPARE(FileAttributes(d + "/missing"), std::nullopt);
        QCOMPARE(FileAttributes(QString()), std::nullopt);
    }

    void desktopFolderOrElseHome_data() {
        QTest::addColumn<QString>("desktop"); // relative to a temporary home
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected"); // "FAIL": no folder
        // HOME is replaced by the temporary folder, which always holds a Desktop folder and a
        // plain file named file; "gone" and "Schreibtisch" are never made.
        QTest::newRow("desktop exists") << "HOME/Desktop"
                                        << "HOME"
                                        << "HOME/Desktop/";
        QTest::newRow("desktop with its separator") << "HOME/Desktop/"
                                                    << "HOME"
                                                    << "HOME/Desktop/";
        QTest::newRow("no desktop folder: home") << "HOME/Schreibtisch"
                                                 << "HOME"
                                                 << "HOME/";
        QTest::newRow("desktop is a file: home") << "HOME/file"
                                                 << "HOME"
                                                 << "HOME/";
        QTest::newRow("no desktop known: home") << ""
                                                << "HOME"
                                                << "HOME/";
        // The desktop folder wins when it exists, even if home does not.
        QTest::newRow("desktop, home gone") << "HOME/Desktop"
                                            << "HOME/gone"
                                            << "HOME/Desktop/";
        QTest::newRow("neither") << "HOME/gone/Desktop"
                                 << "HOME/gone"
                                 << "FAIL";
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "FAIL";
        // The root as desktop comes back as "/" without a second separator.
        QTest::newRow("root") << "/"
                              << ""
                              << "/";
    }
    void desktopFolderOrElseHome() {
        QFETCH(QString, desktop);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("Desktop")));
        QVERIFY(test::Touch(dir.filePath("file")));
        // All three columns are rewritten, so expected paths point into the same temporary folder.
        for (QString* s : {&desktop, &home, &expected})
            s->replace("HOME", dir.path());
        // When neither the desktop nor home is an existing folder, DesktopFolderFrom throws
        // Failure rather than returning a path.
        if (expected == "FAIL")
            QVERIFY_THROWS_EXCEPTION(Failure, DesktopFolderFrom(desktop, home));
        else
            QCOMPARE(DesktopFolderFrom(desktop, home), expected);
    }

    // The program's own answer in a fresh account, in a child with its own HOME.
    void desktopFolderOfAFreshAccount_data() {
        QTest::addColumn<bool>("withDesktop");
        QTest::addColumn<bool>("withHome");
        QTest::newRow("fresh home without a desktop folder") << false << true;
        QTest::newRow("home with a desktop folder") << true << true;
        QTest::newRow("no home at all") << false << false;
    }
    void desktopFolderOfAFreshAccount() {
        QFETCH(bool, withDesktop);
        QFETCH(bool, withHome);
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        // Home is made through its .config folder, so it exists with an empty .config inside.
        if (withHome)
            QVERIFY(QDir().mkpath(home + "/.config"));
        if (withDesktop)
            QVERIFY(QDir().mkpath(home + "/Desktop"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child sees the test's HOME, and both XDG variables are removed so values from the
        // parent's environment cannot point the lookup elsewhere.
        env.insert("HOME", home);
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DESKTOP_DIR");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {"--desktop-folder"});
        // The child is this test binary itself, which main turns into a one-shot printer; it gets
        // thirty seconds.
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Without a home folder the child prints FAIL; otherwise the printed folder always ends in
        // a separator.
        if (!withHome)
            QCOMPARE(out, QString("FAIL"));
        else
            QCOMPARE(out, withDesktop ? home + "/Desktop/" : home + "/");
    }
};

// A custom main lets the same binary serve as the child. With exactly the one flag it prints and
// returns 0 before any test runs; otherwise it runs the tests.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--desktop-folder") {
        // A child in a home of the test's making: prints the desktop folder or FAIL.
        try {
            // No newline is written, so the parent can compare the output exactly.
            std::fputs(GetDesktopFolder().toUtf8().constData(), stdout);
        } catch (const Failure&) {
            std::fputs("FAIL", stdout);
        }
        return 0;
    }
    TestPaths t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_paths.moc"
