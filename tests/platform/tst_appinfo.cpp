// Names inside the application folder; the home folder of a program started without HOME.
#include "platform/AppInfo.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace vm;

// Each test function puts back what it changes: the application folder and HOME.
class TestAppInfo : public QObject {
    Q_OBJECT
private slots:
    void namesInTheApplicationFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("path");
        // Names join the folder with one slash; a trailing slash stays, and the root folder gives
        // no double slash.
        QTest::newRow("a file") << "/opt/vm"
                                << "jpeg2swf"
                                << "/opt/vm/jpeg2swf";
        QTest::newRow("a folder") << "/opt/vm"
                                  << "Samples/"
                                  << "/opt/vm/Samples/";
        QTest::newRow("deeper") << "/opt/vm"
                                << "x/o.cjs"
                                << "/opt/vm/x/o.cjs";
        QTest::newRow("the root folder") << "/"
                                         << "jpeg2swf"
                                         << "/jpeg2swf";
    }
    void namesInTheApplicationFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        QFETCH(QString, path);
        SetApplicationFolder(folder);
        QCOMPARE(InApplicationFolder(relative), path);
        // Reset to an empty folder so later rows and tests do not inherit this one.
        SetApplicationFolder({});
    }

    void withoutHomeTheAccountsHomeFolderIsTaken_data() {
        QTest::addColumn<QByteArray>("home"); // a null value: HOME unset
        QTest::addColumn<bool>("fromAccount");
        // Unset and empty HOME both fall back to the account's home folder; a set HOME is kept.
        QTest::newRow("unset") << QByteArray() << true;
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("set") << QByteArray("/srv/somebody") << false;
    }
    void withoutHomeTheAccountsHomeFolderIsTaken() {
        QFETCH(QByteArray, home);
        QFETCH(bool, fromAccount);
        // The expected folder comes straight from the password database entry of the running user.
        const struct passwd* entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir && *entry->pw_dir);
        const QString account = QFile::decodeName(entry->pw_dir);
        QCOMPARE(AccountHomeFolder(), account);

        const QByteArray saved = qgetenv("HOME");
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home);
        // SettleHomeFolder must change HOME in the environment itself, since QDir::homePath and
        // the config location are read from it afterwards.
        SettleHomeFolder();
        const QString settled = qEnvironmentVariable("HOME");
        const QString qtHome = QDir::homePath();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
        // HOME is restored before any comparison, since a failing QCOMPARE returns at once and
        // would leave it changed.
        qputenv("HOME", saved);

        const QString expected = fromAccount ? account : QString::fromLatin1(home);
        QCOMPARE(settled, expected);
        QCOMPARE(qtHome, expected);
        // Qt takes the config location from XDG_CONFIG_HOME when that is set, so the check applies
        // only without it.
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
            QCOMPARE(config, expected + "/.config"); // where the settings are kept
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
