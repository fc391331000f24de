/*
 * Tests how the program records its sample files and later loads them into a file list.
 * BuildSampleRecord lists the Samples folder under the application folder, joins the full paths
 * with a bar, scrambles the text with the program key and writes it to a settings store.
 * LoadSampleFiles reads that record back, appends the samples to a FileListModel and then asks
 * whether to open the folder. A scripted desktop stands in for dialogs, folder opening and
 * per-byte yields. Each case gets a fresh temporary application folder, which must be set before
 * any build or load.
 */
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "filelist/Samples.h"
#include "fs/DirectoryWalker.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

namespace {
// Scrambling key shared with the code under test; its characters are never spelled out here.
const QString Key = QString::fromLatin1(ScrambleKey);
// Settings key under which the scrambled record is written and read.
const QString Snapshot = QString::fromLatin1(setting::Snapshot.key);
// Exact wording expected in the yes/no box that LoadSampleFiles shows.
const QString Question =
    QStringLiteral("Would you like this software to open the folder where these sample files are "
                   "stored (so that you can view them before working with them)?");
} // namespace

class TestSamples : public QObject {
    Q_OBJECT

    QTemporaryDir* root_ = nullptr;
    // Contains non-Latin-1 characters, so every stored path exercises the text encoding.
    QString app_; // application folder of the case
    QString settingsFile_;

    // Builds the full path the record should hold for a file in the Samples folder.
    QString sample(const QString& name) { return app_ + QStringLiteral("/Samples/") + name; }
    QString addSample(const QString& name) {
        // Returns the path WriteFile reports, so tests can compare it directly with loaded rows.
        return test::WriteFile(sample(name), QByteArray("\xFF\xD8\xFF\xE0 sample"));
    }
    // The sample paths in the order the folder listing gives them.
    QStringList listed() {
        // Converts the bare names the listing returns into full sample paths, keeping their order.
        QStringList out;
        for (const QString& n :
             ListFolderFiles(app_ + QStringLiteral("/Samples"), QStringLiteral("*.*")))
            out << sample(n);
        return out;
    }
    // Reads through a new store on the same file, so the check sees what reached disk rather than
    // cached values.
    QString storedRecord(test::ScriptedDesktop& d) {
        SettingsStore fresh(settingsFile_);
        // The "<absent>" default separates a missing setting from a stored empty record.
        return UnscrambleText(fresh.readSetting(Snapshot, QStringLiteral("<absent>")), Key, d);
    }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }

    void init() {
        // Every case gets a new temporary directory; cleanup deletes it, which removes it from
        // disk.
        root_ = new QTemporaryDir;
        QVERIFY(root_->isValid());
        // A program folder whose name is outside Latin-1, so the record must carry it.
        app_ = root_->path() + QStringLiteral("/Velmarrow Прога 東京");
        QVERIFY(QDir().mkpath(app_));
        // Later builds and loads locate the Samples folder through this setting, so it must come
        // before them.
        SetApplicationFolder(app_);
        settingsFile_ = root_->path() + QStringLiteral("/settings.conf");
    }
    void cleanup() {
        // Cleared so that no case sees the previous case's deleted folder.
        SetApplicationFolder({});
        delete root_;
        root_ = nullptr;
    }

    // Every code from 1 to 255 with every key code: the scrambled code follows the rule,
    // is never 0, and unscrambles to the code it came from.
    void scrambleRuleHoldsForEveryCodeAndKey() {
        test::ScriptedDesktop d;
        QByteArray all;
        for (int c = 1; c <= 255; ++c)
            all.append(char(c));
        for (int k = 1; k <= 255; ++k) {
            const QByteArray key(1, char(k));
            const QByteArray s = ScrambleBytes(all, key, d);
            for (int c = 1; c <= 255; ++c) {
                // Addition that wraps past 255 by subtracting 255, not 256, so the result stays in
                // 1..255: 255+255 gives 255, and 1+1 gives 2.
                const int expected = c + k > 255 ? c + k - 255 : c + k;
                QCOMPARE(int(uchar(s[c - 1])), expected);
            }
            // Unscrambling every result restores the full input, so each key is checked as a round
            // trip.
            QCOMPARE(UnscrambleBytes(s, key, d), all);
        }
        // Worked case: 200+100 = 300, which exceeds 255, so the stored code is 300-255 = 45.
        QCOMPARE(ScrambleBytes(QByteArray(1, char(200)), QByteArray(1, char(100)), d),
                 QByteArray(1, char(45)));
        QCOMPARE(UnscrambleBytes(QByteArray(1, char(45)), QByteArray(1, char(100)), d),
                 QByteArray(1, char(200)));
    }

    void scrambleTextWorksOnUtf8BytesWithTheKeyCycling_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("code 200 (lead byte of U+0200) with key code 100")
            << QStringLiteral("\u0200") << QStringLiteral("dd")
            << (QString(QChar(45)) + QChar(228)); // C8 80 -> 300-255, 128+100
        QTest::newRow("key cycles from its first character")
            << QStringLiteral("aaa") << QStringLiteral("ab")
            << (QString(QChar(97 + 97)) + QChar(97 + 98) + QChar(97 + 97));
        QTest::newRow("lanterns over a path")
            << QStringLiteral("/x") << Key << (QString(QChar(47 + 108)) + QChar(120 + 97));
        // Empty text with an empty key gives an empty result and raises nothing, unlike
        // emptyKeyIsRefused.
        QTest::newRow("empty text, no key needed") << QString() << QString() << QString();
    }
    void scrambleTextWorksOnUtf8BytesWithTheKeyCycling() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        test::ScriptedDesktop d;
        QCOMPARE(ScrambleText(text, key, d), stored);
        QCOMPARE(UnscrambleText(stored, key, d), text);
    }

    void emptyKeyIsRefused() {
        test::ScriptedDesktop d;
        // A non-empty text with an empty key must raise Failure rather than return a result.
        QVERIFY_THROWS_EXCEPTION(Failure, ScrambleText(QStringLiteral("a"), QString(), d));
    }

    void scramblingYieldsOncePerByte() {
        test::ScriptedDesktop d;
        int yields = 0;
        d.onYield = [&] { ++yields; };
        const QString text = QStringLiteral("/Samples/Ärger.jpg"); // Ä is two bytes
        const QString s = ScrambleText(text, Key, d);
        // "Ä" takes two UTF-8 bytes, so the count matches the byte length, not the character
        // count.
        QCOMPARE(yields, int(text.toUtf8().size()));
        yields = 0;
        UnscrambleText(s, Key, d);
        // The scrambled text has one character per byte, so unscrambling yields just as many
        // times.
        QCOMPARE(yields, int(text.toUtf8().size()));
    }

    // The stored form is a text of codes 1 to 255; the settings store gives every such text
    // back unchanged, whatever characters the store itself treats specially.
    void storedFormSurvivesTheSettingsStore_data() {
        QTest::addColumn<QString>("stored");
        QString all;
        for (int c = 1; c <= 255; ++c)
            all += QChar(c);
        QTest::newRow("every code once") << all;
        QTest::newRow("store's own markers") << QStringLiteral("@String(x) , ;\"=\\ ");
        QTest::newRow("blanks at both ends") << QStringLiteral("  a, b  ");
        QTest::newRow("hex digits after escapes")
            << (QString(QChar(1)) + QStringLiteral("0f") + QChar(0x7f) + QStringLiteral("ab"));
        // A fixed seed makes the random row repeat identically on every run.
        QRandomGenerator gen(8);
        QString random;
        for (int i = 0; i < 5000; ++i)
            random += QChar(1 + gen.bounded(255));
        QTest::newRow("random") << random;
    }
    void storedFormSurvivesTheSettingsStore() {
        QFETCH(QString, stored);
        SettingsStore(settingsFile_).writeSetting(Snapshot, stored);
        // A second store instance forces the value to come back from the file, not from memory.
        QCOMPARE(SettingsStore(settingsFile_).readSetting(Snapshot), stored);
    }

    void recordHoldsTheSamplePathsInListingOrder() {
        test::ScriptedDesktop d;
        addSample(QStringLiteral("b.jpg"));
        addSample(QStringLiteral("a.jpg"));
        // A hidden file and a subfolder check which listing entries the record takes in.
        addSample(QStringLiteral(".hidden.jpg"));
        QDir().mkpath(sample(QStringLiteral("sub")));
        addSample(QStringLiteral("sub/inner.jpg"));
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        // The record holds the hidden file but nothing from the subfolder, ordered ".hidden.jpg",
        // "a.jpg", "b.jpg" regardless of creation order.
        QCOMPARE(storedRecord(d),
                 QStringList({sample(QStringLiteral(".hidden.jpg")),
                              sample(QStringLiteral("a.jpg")), sample(QStringLiteral("b.jpg"))})
                     .join(QLatin1Char('|')));
        // Stored scrambled, not in the clear.
        QVERIFY(
            !SettingsStore(settingsFile_).readSetting(Snapshot).contains(QStringLiteral("a.jpg")));
    }

    void twoSamplesAreJoinedByOneBar() {
        test::ScriptedDesktop d;
        addSample(QStringLiteral("one.jpg"));
        addSample(QStringLiteral("two.jpg"));
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        const QString record = storedRecord(d);
        // With two paths there is exactly one bar and no trailing one.
        QCOMPARE(record.count(QLatin1Char('|')), 1);
        QVERIFY(!record.endsWith(QLatin1Char('|')));
    }

    void emptyOrMissingFolderStoresTheEmptyRecordAndTheButtonStillAsks_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }
    void emptyOrMissingFolderStoresTheEmptyRecordAndTheButtonStillAsks() {
        QFETCH(bool, folderExists);
        if (folderExists)
            QVERIFY(QDir().mkpath(app_ + QStringLiteral("/Samples")));
        test::ScriptedDesktop d;
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        // An empty string rather than "<absent>" shows that an empty record is actually written.
        QCOMPARE(SettingsStore(settingsFile_).readSetting(Snapshot, QStringLiteral("<absent>")),
                 QString());

        FileListModel list;
        // Answering no keeps the folder closed, so nothing must be opened.
        d.yesNoAnswers << false;
        LoadSampleFiles(list, settings, d);
        QCOMPARE(list.rowCount(), 0);
        // The question is asked even with no samples to add.
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].kind, test::Box::YesNo);
        QCOMPARE(d.boxes[0].text, Question);
        QCOMPARE(d.boxes[0].title, ApplicationTitle());
        QVERIFY(d.opened.isEmpty());

        // The next build finds what has arrived since.
        addSample(QStringLiteral("late.jpg"));
        BuildSampleRecord(settings, d);
        QCOMPARE(storedRecord(d), sample(QStringLiteral("late.jpg")));
    }

    void buttonAddsEachSampleOnceAndOpensTheFolderOnYes() {
        test::ScriptedDesktop d;
        addSample(QStringLiteral("a.jpg"));
        addSample(QStringLiteral("b.jpg"));
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);

        FileListModel list;
        list.append(QStringLiteral("/elsewhere/x.jpg"));
        // First answer no, second yes; each load asks once and consumes one answer.
        d.yesNoAnswers << false << true;
        LoadSampleFiles(list, settings, d);
        QVERIFY(d.opened.isEmpty());
        // The second load must not duplicate the rows the first load added.
        LoadSampleFiles(list, settings, d);
        // The existing row stays first and the samples follow in listing order.
        QCOMPARE(list.paths(), QStringList{QStringLiteral("/elsewhere/x.jpg")} + listed());
        QCOMPARE(d.boxesOfKind(test::Box::YesNo).size(), 2);
        // The folder is opened as a quoted path with a trailing slash.
        QCOMPARE(d.opened, QStringList{QLatin1Char('"') + app_ + QStringLiteral("/Samples/\"")});
        QCOMPARE(d.unexpected, 0);
    }

    void otherLetterCaseInTheListDoesNotStopASample() {
        test::ScriptedDesktop d;
        const QString a = addSample(QStringLiteral("Pic.jpg"));
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        FileListModel list;
        // The differently cased path does not exist; the check shows that matching against
        // existing rows is case-sensitive.
        list.append(sample(QStringLiteral("PIC.JPG")));
        d.yesNoAnswers << false;
        LoadSampleFiles(list, settings, d);
        QCOMPARE(list.paths(), QStringList({sample(QStringLiteral("PIC.JPG")), a}));
    }

    void deletedSamplesAreSkippedAndLaterOnesNotLoaded() {
        test::ScriptedDesktop d;
        const QString a = addSample(QStringLiteral("a.jpg"));
        const QString b = addSample(QStringLiteral("b.jpg"));
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        // Deleting a sample after the build leaves a record entry with no file behind it.
        QVERIFY(QFile::remove(a));
        // Added after the build, so it is absent from the record and must not be loaded.
        addSample(QStringLiteral("c.jpg"));
        FileListModel list;
        d.yesNoAnswers << false;
        LoadSampleFiles(list, settings, d);
        QCOMPARE(list.paths(), QStringList{b});
        // A missing sample is skipped silently; only the yes/no box appears.
        QCOMPARE(d.messages(), QStringList());
    }

    void missingRecordAddsNothingButAsks() {
        test::ScriptedDesktop d;
        SettingsStore settings(settingsFile_);
        FileListModel list;
        d.yesNoAnswers << true;
        // Without any build the record is missing, yet the question is still asked and a yes opens
        // the folder.
        LoadSampleFiles(list, settings, d);
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(d.opened.size(), 1);
    }

    // Names outside Latin-1 and the characters a settings file treats specially come back
    // from the record exactly, so their files are found and listed.
    void namesOfEveryScriptComeBackFromTheStore() {
        test::ScriptedDesktop d;
        const QStringList names = {
            QStringLiteral("Ärger ß.jpg"),           QStringLiteral("Москва.jpg"),
            QStringLiteral("東京の夜.jpg"),          QStringLiteral("🎈 balloon.jpg"),
            QStringLiteral("a, b; c=\"d\" \\e.jpg"), QStringLiteral("@String(x).jpg")};
        QStringList expected;
        for (const QString& n : names)
            expected << addSample(n);
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        // A reopened store makes the load read the record from disk.
        SettingsStore reopened(settingsFile_);
        FileListModel list;
        d.yesNoAnswers << false;
        LoadSampleFiles(list, reopened, d);
        QStringList rows = list.paths();
        // Both lists are sorted, so only the set of paths is compared, not their order.
        rows.sort();
        expected.sort();
        QCOMPARE(rows, expected);
    }

    // "|" separates the record's paths; a name holding it stays out of the record instead of
    // coming back as two wrong paths.
    void nameWithTheSeparatorIsLeftOut() {
        test::ScriptedDesktop d;
        addSample(QStringLiteral("a|b.jpg"));
        const QString c = addSample(QStringLiteral("c.jpg"));
        test::WriteFile(app_ + QStringLiteral("/b.jpg"), "x"); // what a split would find
        SettingsStore settings(settingsFile_);
        BuildSampleRecord(settings, d);
        // Only c.jpg remains, so the record is one path with no bar.
        QCOMPARE(storedRecord(d), c);
    }

    // Hundreds of samples make a record far beyond 32,767 characters.
    void longRecordRoundTrips() {
        test::ScriptedDesktop d;
        const QString longName = QString(90, QLatin1Char('n'));
        // Each name is 3 digits, an underscore, 90 letters and ".jpg", 98 characters; 400 names
        // give 39,200 characters before any folder prefix.
        for (int i = 0; i < 400; ++i)
            addSample(QStringLiteral("%1_%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(longName));
        const QStringList expected = listed();
        QCOMPARE(expected.size(), 400);
        SettingsStore settings(settingsFile_);
        QElapsedTimer t;
        t.start();
        BuildSampleRecord(settings, d);
        const qint64 buildMs = t.elapsed();
        const int storedLength = SettingsStore(settingsFile_).readSetting(Snapshot).size();
        // Confirms the record really exceeds the 32,767 mark the test is about.
        QVERIFY(storedLength > 32767);
        FileListModel list;
        d.yesNoAnswers << false;
        t.restart();
        LoadSampleFiles(list, settings, d);
        // Timings are only logged; nothing asserts on them.
        qInfo("400 samples, record of %d characters: built in %lld ms, loaded in %lld ms",
              storedLength, buildMs, qint64(t.elapsed()));
        // All 400 samples come back in listing order after the long round trip.
        QCOMPARE(list.paths(), expected);
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestSamples)
#include "tst_samples.moc"
