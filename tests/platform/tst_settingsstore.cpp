#include "TestEnv.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vm;

Q_DECLARE_METATYPE(vm::Setting)

namespace {

// The keys and defaults that stores written by earlier versions hold and expect: a key
// renamed in the table would lose every user's value of it.
const struct {
    Setting setting;
    const char* key;
    const char* defaultValue; // null: worked out where it is read
} StoredSettings[] = {
    {setting::Text2, "Text2", nullptr},
    {setting::Delay, "Delay", "1"},
    {setting::Option1, "Option1", "1"},
    {setting::Option2, "Option2", "0"},
    {setting::Option3, "Option3", "1"},
    {setting::Option4, "Option4", "0"},
    {setting::LastFolderDot, "LastFolderDot", ""},
    {setting::LastFolder, "LastFolder", ""},
    {setting::Extension, "Extension", "jpg"},
    {setting::Snapshot, "Snapshot", ""},
    {setting::ShowThumbnails, "ShowThumbnails", "False"},
    {setting::MovieSize, "MovieSize", "original"},
    {setting::MovieFit, "MovieFit", "shrink"},
    {setting::MovieBackground, "MovieBackground", "FFFFFF"},
    {setting::Crossfade, "Crossfade", "0"},
    {setting::Music, "Music", ""},
    {setting::SpreadOverMusic, "SpreadOverMusic", "False"},
    {setting::AtEnd, "AtEnd", "loop"},
    {setting::Advance, "Advance", "time"},
};

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { settingsRoot_ = test::UseTemporarySettings(); }

    void userStoreIsAddressedByOrganisationAndProduct() {
        SettingsStore store;
        QCOMPARE(
            QDir::cleanPath(store.fileName()),
            QDir::cleanPath(settingsRoot_ + QStringLiteral("/Marrowind/Velmarrow Software.conf")));
        // The very name QSettings gives it.
        QCOMPARE(store.fileName(), QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                             "Marrowind", "Velmarrow Software")
                                       .fileName());
        store.writeSetting(QStringLiteral("Delay"), QStringLiteral("2.5"));
        QVERIFY(QFile::exists(store.fileName()));
        QCOMPARE(SettingsStore().readSetting(QStringLiteral("Delay"), QStringLiteral("1")),
                 QStringLiteral("2.5"));
    }

    void absentKeyGivesTheDefaultAndAnEmptyValueStaysEmpty() {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        QCOMPARE(store.readSetting(QStringLiteral("Text2"), QStringLiteral("/home/x/Desktop/")),
                 QStringLiteral("/home/x/Desktop/"));
        QCOMPARE(store.readSetting(QStringLiteral("Extension")), QString());
        store.writeSetting(QStringLiteral("Text2"), QString());
        QCOMPARE(store.readSetting(QStringLiteral("Text2"), QStringLiteral("/home/x/Desktop/")),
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
        store.writeSetting(QStringLiteral("Snapshot"), value);
        QCOMPARE(store.readSetting(QStringLiteral("Snapshot"), QStringLiteral("default")), value);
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
            first.writeSetting(QStringLiteral("Delay"), v);
            QCOMPARE(second.readSetting(QStringLiteral("Delay")), v);
            const QString w = QStringLiteral("w%1").arg(i % 7);
            second.writeSetting(QStringLiteral("Text2"), w);
            QCOMPARE(first.readSetting(QStringLiteral("Text2")), w);
            QCOMPARE(first.readSetting(QStringLiteral("Delay")), v);
        }
    }

    void anotherProcessSeesTheValue() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.conf"));
        SettingsStore store(file);
        QCOMPARE(store.readSetting(QStringLiteral("Option2"), QStringLiteral("0")),
                 QStringLiteral("0"));
        for (const QString& v :
             {QStringLiteral("True"), QStringLiteral("Fals"), QStringLiteral("True")}) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--write"), file, QStringLiteral("Option2"), v});
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitCode(), 0);
            QCOMPARE(store.readSetting(QStringLiteral("Option2"), QStringLiteral("0")), v);
        }
    }

    // Something at the store's name that is no file is never opened, from the user's store
    // being named on: a named pipe nobody writes to would hold the program. It is told once,
    // by the first read or write; the program works on with what it wrote; once the name is
    // free again, the next write keeps everything.
    void aStoreThatIsNoFileIsNeverOpened_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to a device") << "device";
        QTest::newRow("folder") << "folder";
    }
    void aStoreThatIsNoFileIsNeverOpened() {
        QFETCH(QString, kind);
        const QString name = SettingsStore().fileName();
        QFile::remove(name);
        QVERIFY(QDir().mkpath(QFileInfo(name).path()));
        const QByteArray native = QFile::encodeName(name);
        if (kind == "fifo")
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", name));
        else
            QVERIFY(QDir().mkdir(name));

        SettingsStore store;
        QString told;
        try {
            store.readSetting("Snapshot");
        } catch (const Failure& e) {
            told = e.description();
        }
        QCOMPARE(told, QStringLiteral("The settings store %1 is not a regular file; settings are "
                                      "neither read from it nor kept in it.")
                           .arg(name));
        store.writeSetting("Snapshot", "record"); // not told again
        store.writeSetting("Delay", "3");
        QVERIFY(store.writesFailing());
        QCOMPARE(store.readSetting("Delay", "1"), QStringLiteral("3"));
        QCOMPARE(store.readSetting("Text2", "/desk/"), QStringLiteral("/desk/"));

        if (kind == "folder")
            QVERIFY(QDir().rmdir(name));
        else
            QVERIFY(QFile::remove(name));
        store.writeSetting("Option1", "True");
        QVERIFY(!store.writesFailing());
        QSettings saved(name, QSettings::NativeFormat);
        QCOMPARE(saved.value("Snapshot").toString(), QStringLiteral("record"));
        QCOMPARE(saved.value("Delay").toString(), QStringLiteral("3"));
        QCOMPARE(saved.value("Option1").toString(), QStringLiteral("True"));
        QFile::remove(name);
    }

    void aStoreThatCannotBeWrittenFailsTheWrite() {
        // A regular file where the store's folder should be stops every user, root too.
        QTemporaryDir dir;
        const QString blocker = test::WriteFile(dir.filePath(QStringLiteral("blocker")), "x");
        SettingsStore store(blocker + QStringLiteral("/Marrowind/Velmarrow Software.conf"));
        try {
            store.writeSetting(QStringLiteral("Delay"), QStringLiteral("3"));
            QFAIL("the write was reported as done");
        } catch (const Failure& e) {
            QVERIFY2(e.description().contains(QStringLiteral("Delay")),
                     qPrintable(e.description()));
        }
        QVERIFY(store.writesFailing());
        // Reading such a store finds nothing and gives the default; the program that wrote
        // reads back what it wrote.
        QCOMPARE(SettingsStore(store.fileName()).readSetting(QStringLiteral("Delay"), "1"),
                 QStringLiteral("1"));
        QCOMPARE(store.readSetting(QStringLiteral("Delay"), QStringLiteral("1")),
                 QStringLiteral("3"));
    }

    // One store that cannot be written is told once: the writes after the first failure are
    // tried but fail quietly, until one succeeds; a failure after that is told again.
    void aFailingStoreIsToldOnceUntilAWriteSucceeds() {
        QTemporaryDir dir;
        const QString blocker = test::WriteFile(dir.filePath(QStringLiteral("Marrowind")), "x");
        const QString file = dir.filePath(QStringLiteral("Marrowind/s.conf"));
        SettingsStore store(file);
        SettingsStore other(dir.filePath(QStringLiteral("Marrowind/other.conf")));
        QVERIFY_THROWS_EXCEPTION(Failure, store.writeSetting(QStringLiteral("Option1"), "True"));
        store.writeSetting(QStringLiteral("Option2"), QStringLiteral("False")); // quiet
        store.writeSetting(QStringLiteral("Delay"), QStringLiteral("2"));       // quiet
        // Another store has its own first failure.
        QVERIFY_THROWS_EXCEPTION(Failure, other.writeSetting(QStringLiteral("Delay"), "1"));
        // The folder can be made now: the next write is tried and lands.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("Marrowind"))));
        QCOMPARE(store.readSetting(QStringLiteral("Option2")), QStringLiteral("False"));
        store.writeSetting(QStringLiteral("Delay"), QStringLiteral("4"));
        QVERIFY(!store.writesFailing());
        // The values that could not be saved before are saved with it.
        SettingsStore reader(file);
        QCOMPARE(reader.readSetting(QStringLiteral("Delay")), QStringLiteral("4"));
        QCOMPARE(reader.readSetting(QStringLiteral("Option1")), QStringLiteral("True"));
        QCOMPARE(reader.readSetting(QStringLiteral("Option2")), QStringLiteral("False"));
        // Blocked again: told again, once.
        QVERIFY(QDir(dir.filePath(QStringLiteral("Marrowind"))).removeRecursively());
        test::WriteFile(blocker, "x");
        QVERIFY_THROWS_EXCEPTION(Failure, store.writeSetting(QStringLiteral("Delay"), "5"));
        store.writeSetting(QStringLiteral("Delay"), QStringLiteral("6"));
    }

    // The stores a user meets: a read-only file, a read-only folder, a home folder that does
    // not exist. Each write is tried; only the first failure is told; what can be read is.
    void storesThatCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only file") << "file";
        QTest::newRow("read-only folder, no file") << "folder";
        QTest::newRow("read-only folder with a writable file") << "folder+file";
        QTest::newRow("no home") << "nohome";
    }
    void storesThatCannotBeWritten() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Marrowind"));
        QString file = folder + QStringLiteral("/Velmarrow Software.conf");
        QVERIFY(QDir().mkpath(folder));
        if (kind != "folder" && kind != "nohome")
            SettingsStore(file).writeSetting(QStringLiteral("Delay"), QStringLiteral("7"));
        // The test runs its stores as "nobody" when it runs as root (who may write anything),
        // so nobody owns the files.
        const bool root = ::geteuid() == 0;
        for (const QString& p : {dir.path(), folder, file})
            if (root && QFile::exists(p))
                QVERIFY(::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0);
        auto mode = [](const QString& p, int bits) {
            return ::chmod(QFile::encodeName(p).constData(), mode_t(bits)) == 0;
        };
        if (kind == "file")
            QVERIFY(mode(file, 0444));
        if (kind == "folder" || kind == "folder+file")
            QVERIFY(mode(folder, 0555));
        if (kind == "nohome") {
            file = dir.filePath(QStringLiteral("gone/.config/Marrowind/Velmarrow Software.conf"));
            QVERIFY(mode(dir.path(), 0555)); // nobody may make the missing home
        }
        // As the ordinary user "nobody" when this runs as root, who may write anything.
        QProcess child;
        if (root)
            child.setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                    ::setresuid(65534, 65534, 65534) != 0)
                    ::_exit(77);
            });
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--writes"), file, QStringLiteral("Option1"),
                     QStringLiteral("True"), QStringLiteral("Option2"), QStringLiteral("False"),
                     QStringLiteral("Delay"), QStringLiteral("2")});
        QVERIFY(child.waitForFinished(30000));
        if (child.exitCode() == 77)
            QSKIP("cannot run as an ordinary user here");
        QCOMPARE(child.exitCode(), 0);
        // Reading goes on without a word and gives what the program wrote; the file keeps
        // what it had.
        const bool hasFile = kind == "file" || kind == "folder+file";
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
                 QStringLiteral("Option1:told Option2:quiet Delay:quiet read:2"));
        QCOMPARE(SettingsStore(file).readSetting(QStringLiteral("Delay"), QStringLiteral("1")),
                 hasFile ? "7" : "1");
        mode(dir.path(), 0700);
        mode(folder, 0700);
    }

    // Each setting of the table reads its default from an empty store and reads back what
    // an earlier version stored under its key.
    void everySettingKeepsItsKeyAndDefault_data() {
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        for (const auto& s : StoredSettings)
            QTest::newRow(s.key) << s.setting << QString::fromLatin1(s.key)
                                 << (s.defaultValue ? QString::fromLatin1(s.defaultValue)
                                                    : QString());
    }
    void everySettingKeepsItsKeyAndDefault() {
        QFETCH(Setting, setting);
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        QCOMPARE(QString::fromLatin1(setting.key), key);
        QCOMPARE(setting.defaultValue == nullptr, defaultValue.isNull());
        if (setting.defaultValue)
            QCOMPARE(store.read(setting), defaultValue);
        QCOMPARE(store.read(setting, QStringLiteral("/home/x/Desktop/")),
                 QStringLiteral("/home/x/Desktop/"));
        // The truth values' defaults are truth values.
        if (defaultValue == QLatin1String("False") || key.startsWith(QLatin1String("Option")))
            QCOMPARE(ToTruthValue(defaultValue), defaultValue == QLatin1String("1"));
        SettingsStore(store.fileName()).writeSetting(key, QStringLiteral("stored"));
        // (The desktop folder's setting has no default of its own: it is always read with one.)
        QCOMPARE(setting.defaultValue ? store.read(setting)
                                      : store.read(setting, QStringLiteral("absent")),
                 QStringLiteral("stored"));
        store.write(setting, QString());
        QCOMPARE(SettingsStore(store.fileName()).readSetting(key, QStringLiteral("absent")),
                 QString());
    }

    // The table holds every setting once, whatever the case of its key (the store of other
    // systems tells keys apart without regard to case).
    void everySettingIsInTheTableOnce() {
        QCOMPARE(std::size(setting::All), std::size(StoredSettings));
        QSet<QString> keys;
        for (const Setting& s : setting::All)
            keys.insert(QString::fromLatin1(s.key).toLower());
        QCOMPARE(keys.size(), qsizetype(std::size(setting::All)));
        for (const auto& s : StoredSettings)
            QVERIFY2(keys.contains(QString::fromLatin1(s.key).toLower()), s.key);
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
        if (expected < 0)
            QVERIFY_THROWS_EXCEPTION(Failure, ToTruthValue(text));
        else
            QCOMPARE(ToTruthValue(text), expected == 1);
        QCOMPARE(FromTruthValue(true), QStringLiteral("True"));
        QCOMPARE(FromTruthValue(false), QStringLiteral("False"));
    }

private:
    QString settingsRoot_;
};

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--writes") {
        // Writes each key and value pair into one store; tells for each whether its failure
        // was told (thrown), quiet, or none; then reads Delay back.
        SettingsStore store(QString::fromLocal8Bit(argv[2]));
        QStringList out;
        for (int i = 3; i + 1 < argc; i += 2) {
            const QString key = QString::fromLocal8Bit(argv[i]);
            try {
                store.writeSetting(key, QString::fromLocal8Bit(argv[i + 1]));
                out << key + (store.writesFailing() ? ":quiet" : ":done");
            } catch (const Failure&) {
                out << key + ":told";
            }
        }
        try {
            out << "read:" + store.readSetting(QStringLiteral("Delay"), QStringLiteral("1"));
        } catch (const Failure&) {
            out << QStringLiteral("read:failed");
        }
        std::fputs(out.join(QLatin1Char(' ')).toUtf8().constData(), stdout);
        return 0;
    }
    if (argc == 5 && QByteArray(argv[1]) == "--write") {
        // A second instance: writes one value and ends.
        try {
            SettingsStore(QString::fromLocal8Bit(argv[2]))
                .writeSetting(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        } catch (const Failure&) {
            return 2;
        }
        return 0;
    }
    TestSettingsStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settingsstore.moc"
