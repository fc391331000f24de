#include "TestEnv.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { settingsRoot_ = test::UseTemporarySettings(); }

    void userStoreIsAddressedByOrganisationAndProduct() {
        SettingsStore store;
        QCOMPARE(
            QDir::cleanPath(store.fileName()),
            QDir::cleanPath(settingsRoot_ + QStringLiteral("/Marrowind/Velmarrow Software.conf")));
        store.WriteSetting(QStringLiteral("Delay"), QStringLiteral("2.5"));
        QVERIFY(QFile::exists(store.fileName()));
        QCOMPARE(SettingsStore().ReadSetting(QStringLiteral("Delay"), QStringLiteral("1")),
                 QStringLiteral("2.5"));
    }

    void absentKeyGivesTheDefaultAndAnEmptyValueStaysEmpty() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        QCOMPARE(store.ReadSetting(QStringLiteral("Text2"), QStringLiteral("/home/x/Desktop/")),
                 QStringLiteral("/home/x/Desktop/"));
        QCOMPARE(store.ReadSetting(QStringLiteral("Extension")), QString());
        store.WriteSetting(QStringLiteral("Text2"), QString());
        QCOMPARE(store.ReadSetting(QStringLiteral("Text2"), QStringLiteral("/home/x/Desktop/")),
                 QString());
    }

    void valuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("folder") << QStringLiteral("/home/user/Pictures/");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Out\\");
        QTest::newRow("comma") << QStringLiteral("1,5");
        QTest::newRow("comma and blank") << QStringLiteral("a, b");
        QTest::newRow("semicolon") << QStringLiteral("a;b");
        QTest::newRow("equals and brackets") << QStringLiteral("[x]=y");
        QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
        QTest::newRow("surrounding blanks") << QStringLiteral("  1  ");
        QTest::newRow("quotes") << QStringLiteral("\"quoted\" 'x'");
        QTest::newRow("line breaks") << QStringLiteral("a\r\nb\rc\n");
        QTest::newRow("non-latin") << QStringLiteral("/tmp/Bilder äöü €/写真");
        QTest::newRow("scrambled record") << QString::fromUtf8("\xc3\xa1\x7f\xc2\x80|\xc3\xbf%");
        QTest::newRow("truth value") << QStringLiteral("True");
        QTest::newRow("number") << QStringLiteral("1");
    }
    void valuesComeBackExactly() {
        QFETCH(QString, value);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        store.WriteSetting(QStringLiteral("Snapshot"), value);
        QCOMPARE(store.ReadSetting(QStringLiteral("Snapshot"), QStringLiteral("default")), value);
    }

    void aSecondInstanceSeesEveryWriteAtOnce() {
        // Two stores on one file, reached by two names so that they share nothing inside
        // this process, as two running programs would.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")),
                            dir.filePath(QStringLiteral("alias"))));
        SettingsStore first(dir.filePath(QStringLiteral("real/s.conf")));
        SettingsStore second(dir.filePath(QStringLiteral("alias/s.conf")));
        for (int i = 0; i < 300; ++i) {
            const QString v = QStringLiteral("v%1").arg(i % 10); // same length every time
            first.WriteSetting(QStringLiteral("Delay"), v);
            QCOMPARE(second.ReadSetting(QStringLiteral("Delay")), v);
            const QString w = QStringLiteral("w%1").arg(i % 7);
            second.WriteSetting(QStringLiteral("Text2"), w);
            QCOMPARE(first.ReadSetting(QStringLiteral("Text2")), w);
            QCOMPARE(first.ReadSetting(QStringLiteral("Delay")), v);
        }
    }

    void anotherProcessSeesTheValue() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.conf"));
        SettingsStore store(file);
        QCOMPARE(store.ReadSetting(QStringLiteral("Option2"), QStringLiteral("0")),
                 QStringLiteral("0"));
        for (const QString& v :
             {QStringLiteral("True"), QStringLiteral("Fals"), QStringLiteral("True")}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--write"), file, QStringLiteral("Option2"), v});
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(store.ReadSetting(QStringLiteral("Option2"), QStringLiteral("0")), v);
        }
    }

    void aStoreThatCannotBeWrittenFailsTheWrite() {
        // A regular file where the store's folder should be stops every user, root too.
        QTemporaryDir dir;
        const QString blocker = test::WriteFile(dir.filePath(QStringLiteral("blocker")), "x");
        SettingsStore store(blocker + QStringLiteral("/Marrowind/Velmarrow Software.conf"));
        try {
            store.WriteSetting(QStringLiteral("Delay"), QStringLiteral("3"));
            QFAIL("the write was reported as done");
        } catch (const Failure& e) {
            QVERIFY2(e.description().contains(QStringLiteral("Delay")),
                     qPrintable(e.description()));
        }
        // Reading such a store finds nothing and gives the default.
        QCOMPARE(store.ReadSetting(QStringLiteral("Delay"), QStringLiteral("1")),
                 QStringLiteral("1"));
    }

    void truthValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 type mismatch
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("False") << "False" << 0;
        QTest::newRow("lower true") << "true" << 1;
        QTest::newRow("default 1") << "1" << 1;
        QTest::newRow("default 0") << "0" << 0;
        QTest::newRow("minus one") << "-1" << 1;
        QTest::newRow("fraction") << "0.5" << 1;
        QTest::newRow("blanks") << " True " << 1;
        QTest::newRow("yes") << "yes" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("nan") << "nan" << -1;
        QTest::newRow("inf") << "inf" << -1;
    }
    void truthValues() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected < 0) {
            QVERIFY_THROWS_EXCEPTION(Failure, ToTruthValue(text));
        } else {
            QCOMPARE(ToTruthValue(text), expected == 1);
        }
        QCOMPARE(FromTruthValue(true), QStringLiteral("True"));
        QCOMPARE(FromTruthValue(false), QStringLiteral("False"));
    }

private:
    QString settingsRoot_;
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--write") {
        // A second instance: writes one value and ends.
        try {
            SettingsStore(QString::fromLocal8Bit(argv[2]))
                .WriteSetting(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        } catch (const Failure&) {
            return 2;
        }
        return 0;
    }
    TestSettingsStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settingsstore.moc"
