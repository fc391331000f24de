// The movie's options as settings: every key read back as written, a stored value that cannot
// be read stands at its default, and the defaults are the plain movie's.
#include "MovieOptionsRows.h"
#include "TestEnv.h"
#include "platform/MovieOptions.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vm;
using test::Changed;

// Each test works on its own settings file in a temporary folder, so no test sees another's
// values.
class TestMovieOptions : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test function.
    void initTestCase() { test::UseTemporarySettings(); }

    void theDefaultsAreStoredAsThePlainMovie() {
        QTemporaryDir dir;
        // RecordingSettings keeps each write as key=value text in writes.
        test::RecordingSettings store(dir.filePath(QStringLiteral("s.conf")));
        // An empty store reads as the defaults, since every key is absent.
        QCOMPARE(ReadMovieOptions(store), MovieOptions{});
        // Writes seven keys: crossfade as 0, booleans as True and False, choices in lower case.
        WriteMovieOptions(store, MovieOptions{});
        // No music is the empty text, as an absent key reads.
        QCOMPARE(
            store.writes,
            (QStringList{"MovieSize=original", "MovieFit=shrink", "MovieBackground=FFFFFF",
                         "Crossfade=0", "SpreadOverMusic=False", "AtEnd=loop", "Advance=time"}));
        // Written again unchanged, nothing is written.
        store.writes.clear();
        WriteMovieOptions(store, MovieOptions{});
        QCOMPARE(store.writes, QStringList());
        QCOMPARE(ReadMovieOptions(store), MovieOptions{});
    }

    void everyOptionComesBackAsWritten_data() {
        QTest::addColumn<MovieOptions>("options");
        QTest::addColumn<QString>("written"); // the one write that differs from the defaults
        // Changed gives the default options with just the field the lambda sets.
        QTest::newRow("size") << Changed([](auto& o) {
            o.size = {1280, 720};
        }) << "MovieSize=1280x720";
        // 6553 wide is accepted here, while 6554 is refused among the unreadable values.
        QTest::newRow("largest size") << Changed([](auto& o) {
            o.size = {6553, 1};
        }) << "MovieSize=6553x1";
        QTest::newRow("contain") << Changed([](auto& o) { o.fit = MovieFit::Contain; })
                                 << "MovieFit=contain";
        QTest::newRow("cover") << Changed([](auto& o) { o.fit = MovieFit::Cover; })
                               << "MovieFit=cover";
        QTest::newRow("background")
            << Changed([](auto& o) { o.background = QColor(0x12, 0xab, 0); })
            << "MovieBackground=12AB00";
        QTest::newRow("crossfade")
            << Changed([](auto& o) { o.crossfadeSeconds = 0.75; }) << "Crossfade=0.75";
        // An empty music text is never written, so a music path appears as a key of its own.
        QTest::newRow("music") << Changed([](auto& o) { o.music = "/home/a b/Musik/Träume.mp3"; })
                               << "Music=/home/a b/Musik/Träume.mp3";
        QTest::newRow("spread") << Changed([](auto& o) { o.spreadOverMusic = true; })
                                << "SpreadOverMusic=True";
        QTest::newRow("stop") << Changed([](auto& o) { o.atEnd = MovieEnd::Stop; }) << "AtEnd=stop";
        QTest::newRow("click") << Changed([](auto& o) { o.advance = MovieAdvance::Click; })
                               << "Advance=click";
        QTest::newRow("both") << Changed([](auto& o) { o.advance = MovieAdvance::Both; })
                              << "Advance=both";
    }
    void everyOptionComesBackAsWritten() {
        QFETCH(MovieOptions, options);
        QFETCH(QString, written);
        QTemporaryDir dir;
        test::RecordingSettings store(dir.filePath(QStringLiteral("s.conf")));
        // Writing the defaults first means the second write records only the one key the row
        // changes.
        WriteMovieOptions(store, MovieOptions{});
        store.writes.clear();
        WriteMovieOptions(store, options);
        // The one write must be the row's key alone; a fresh SettingsStore on the same file then
        // reads it back.
        QCOMPARE(store.writes, QStringList{written});
        // Read back by a store of its own, as the next start reads it.
        QCOMPARE(ReadMovieOptions(SettingsStore(store.fileName())), options);
    }

    void aStoredValueThatCannotBeReadStandsAtItsDefault_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Each row stores one unreadable text under one key: words, out-of-range sizes, malformed
        // colours, negative or non-finite crossfades and unknown choices.
        QTest::newRow("size: a word") << "MovieSize"
                                      << "large";
        QTest::newRow("size: zero wide") << "MovieSize"
                                         << "0x600";
        // 6554 wide is just above the widest accepted size of 6553.
        QTest::newRow("size: above the format's limit") << "MovieSize"
                                                        << "6554x600";
        QTest::newRow("size: negative") << "MovieSize"
                                        << "-800x600";
        QTest::newRow("size: one side") << "MovieSize"
                                        << "800";
        QTest::newRow("fit: unknown") << "MovieFit"
                                      << "stretch";
        QTest::newRow("background: short") << "MovieBackground"
                                           << "FFF";
        QTest::newRow("background: not hex") << "MovieBackground"
                                             << "GG0000";
        QTest::newRow("background: a name") << "MovieBackground"
                                            << "black";
        QTest::newRow("crossfade: a word") << "Crossfade"
                                           << "slow";
        QTest::newRow("crossfade: negative") << "Crossfade"
                                             << "-1";
        QTest::newRow("crossfade: infinite") << "Crossfade"
                                             << "inf";
        QTest::newRow("crossfade: not a number") << "Crossfade"
                                                 << "nan";
        QTest::newRow("spread: a word") << "SpreadOverMusic"
                                        << "maybe";
        QTest::newRow("at end: unknown") << "AtEnd"
                                         << "rewind";
        QTest::newRow("advance: unknown") << "Advance"
                                          << "mouse";
    }
    void aStoredValueThatCannotBeReadStandsAtItsDefault() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        // The other options keep what is stored for them.
        MovieOptions others;
        // Each value differs from its default, so a field reset to its default shows, and a
        // neighbour reset by mistake would too.
        others.size = {800, 600};
        others.fit = MovieFit::Cover;
        others.background = QColor(0, 0, 0);
        others.crossfadeSeconds = 1;
        others.spreadOverMusic = true;
        others.atEnd = MovieEnd::Stop;
        others.advance = MovieAdvance::Both;
        WriteMovieOptions(store, others);
        // Overwrites only the row's key, after the valid write, with the unreadable text.
        store.writeSetting(key, value);
        MovieOptions expected = others;
        const MovieOptions defaults;
        // Only the field for the row's key falls back to its default; Music has no unreadable row.
        if (key == QLatin1String(MovieSizeKey))
            expected.size = defaults.size;
        else if (key == QLatin1String(MovieFitKey))
            expected.fit = defaults.fit;
        else if (key == QLatin1String(MovieBackgroundKey))
            expected.background = defaults.background;
        else if (key == QLatin1String(CrossfadeKey))
            expected.crossfadeSeconds = defaults.crossfadeSeconds;
        else if (key == QLatin1String(SpreadOverMusicKey))
            expected.spreadOverMusic = defaults.spreadOverMusic;
        else if (key == QLatin1String(AtEndKey))
            expected.atEnd = defaults.atEnd;
        else if (key == QLatin1String(AdvanceKey))
            expected.advance = defaults.advance;
        QCOMPARE(ReadMovieOptions(store), expected);
    }

    // Stored texts are matched leniently: spaces trimmed, case ignored, a # before the colour, 1
    // for true, and a blank-padded X between width and height.
    void storedTextsAreReadAsPeopleWriteThem_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<MovieOptions>("expected");
        // Original with blanks around it reads as the default size.
        QTest::newRow("Original") << "MovieSize"
                                  << " Original " << MovieOptions{};
        QTest::newRow("size with blanks") << "MovieSize"
                                          << "1024 X 768" << Changed([](auto& o) {
                                                 o.size = {1024, 768};
                                             });
        // Choice words are read regardless of case here, although the command line's --end is
        // case-sensitive.
        QTest::newRow("fit in capitals")
            << "MovieFit"
            << "CONTAIN" << Changed([](auto& o) { o.fit = MovieFit::Contain; });
        QTest::newRow("background with #")
            << "MovieBackground"
            << "#000080" << Changed([](auto& o) { o.background = QColor(0, 0, 128); });
        QTest::newRow("background lower case")
            << "MovieBackground"
            << "ff8000" << Changed([](auto& o) { o.background = QColor(255, 128, 0); });
        // 1 is read as true alongside the written True.
        QTest::newRow("spread as 1") << "SpreadOverMusic"
                                     << "1" << Changed([](auto& o) { o.spreadOverMusic = true; });
        QTest::newRow("at end: Stop")
            << "AtEnd"
            << "Stop" << Changed([](auto& o) { o.atEnd = MovieEnd::Stop; });
    }
    void storedTextsAreReadAsPeopleWriteThem() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(MovieOptions, expected);
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("s.conf")));
        // Only the row's key is stored; all others are absent and read as their defaults.
        store.writeSetting(key, value);
        QCOMPARE(ReadMovieOptions(store), expected);
    }
};

QTEST_GUILESS_MAIN(TestMovieOptions)
#include "tst_movieoptions.moc"
