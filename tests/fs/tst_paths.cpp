#include "fs/Paths.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

namespace {
// The same table holds for both separators: "\" is written as "\\" in the rows and turned
// into the separator under test.
QString With(const char* text, QChar sep) {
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
            {"CollapseBackslashes", "C:\\Out\\\\output.swf", "C:\\Out\\output.swf"},
            {"CollapseBackslashes", "C:\\a\\\\\\b", "C:\\a\\\\b"},
            {"CollapseBackslashes", "C:\\a\\\\\\\\b", "C:\\a\\\\b"},
            {"CollapseBackslashes", "", ""},
        };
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
        const Leading leading[] = {
            {"\\\\srv\\share\\\\x.swf", "\\\\srv\\share\\x.swf", "/srv/share/x.swf"},
            {"\\\\\\srv\\x", "\\\\srv\\x", "//srv/x"},
            {"\\dir\\x", "\\\\dir\\x", "/dir/x"},
            {"\\", "\\\\", "/"},
            {"\\\\", "\\\\", "/"},
        };
        for (const Leading& r : leading) {
            QTest::addRow("leading %s [\\]", r.input)
                << QStringLiteral("CollapseBackslashes") << QString::fromLatin1(r.input)
                << QString::fromLatin1(r.withBackslash) << QChar(u'\\');
            QTest::addRow("leading %s [/]", r.input)
                << QStringLiteral("CollapseBackslashes") << With(r.input, QLatin1Char('/'))
                << QString::fromLatin1(r.withSlash) << QChar(u'/');
        }
    }
    void textFunctions() {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QChar, sep);
        QString got;
        if (function == QLatin1String("GetFileName"))
            got = GetFileName(input, sep);
        else if (function == QLatin1String("GetFolderPart"))
            got = GetFolderPart(input, sep);
        else if (function == QLatin1String("StripExtension"))
            got = StripExtension(input);
        else
            got = CollapseBackslashes(input, sep);
        QCOMPARE(got, expected);
    }

    void fileSystemTestsNeverFail() {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QString file = folder + "/a.jpg";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        QCOMPARE(IsDirectory(folder), std::optional<bool>(true));
        QCOMPARE(IsDirectory(folder + "/"), std::optional<bool>(true));
        QCOMPARE(IsDirectory(file), std::optional<bool>(false));
        QCOMPARE(IsDirectory(folder + "/missing"), std::nullopt);
        QCOMPARE(IsDirectory(QString()), std::nullopt);
        QCOMPARE(IsDirectory(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), std::nullopt);

        QVERIFY(FileExists(file));
        QVERIFY(FileExists(folder));
        QVERIFY(!FileExists(folder + "/missing"));
        QVERIFY(!FileExists(QString()));
    }

    void attributesAreMappedOntoThisPlatform() {
        QTemporaryDir dir;
        const QString d = dir.path();
        auto touch = [](const QString& p) {
            QFile f(p);
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(d + "/plain.jpg"));
        QVERIFY(touch(d + "/.hidden.jpg"));
        QVERIFY(touch(d + "/locked.jpg"));
        QVERIFY(QFile::setPermissions(d + "/locked.jpg", QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(QDir(d).mkdir("sub"));
        QVERIFY(QDir(d).mkdir(".cache"));
        QVERIFY(QFile::link(d + "/plain.jpg", d + "/link.jpg"));
        QVERIFY(QFile::link(d + "/sub", d + "/linkdir"));
        QVERIFY(QFile::link(d + "/gone", d + "/dangling"));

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

    void desktopFolderEndsInTheSeparatorOrFails() {
        QCOMPARE(DesktopFolderFrom(QStringLiteral("/home/u/Desktop")),
                 QStringLiteral("/home/u/Desktop/"));
        QCOMPARE(DesktopFolderFrom(QStringLiteral("/")), QStringLiteral("/"));
        QVERIFY_THROWS_EXCEPTION(Failure, DesktopFolderFrom(QString()));
        const QString real = GetDesktopFolder();
        QVERIFY(real.endsWith(QLatin1Char('/')));
        QVERIFY(real.size() > 1);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
