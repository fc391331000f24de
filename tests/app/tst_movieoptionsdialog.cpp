// "Movie Options": the dialog shows the stored options and gives back what the user set, by
// mouse and by keyboard; its colour and music buttons ask the desktop; the estimate arrives
// from the background and follows the size and fit; the main window's button writes the
// options on OK only, and the next run passes them to the converter.
#include "ConvertTestSupport.h"
#include "MovieOptionsRows.h"
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "app/MovieOptionsDialog.h"
#include "convert/MovieEstimate.h"
#include "platform/AppInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;
using test::Changed;

namespace {

// The dialog's controls of a kind, in the order they were made.
template <typename T> QList<T*> All(QDialog& d) {
    // findChildren searches the whole widget tree, so the index-based helpers below (combo 0 to 4,
    // spin box 0 and 1, the first check box) depend on the dialog building its controls in this
    // order; reordering construction silently shifts every index.
    return d.findChildren<T*>();
}

// The index counts every combo box in the dialog, so a new combo made earlier moves all the
// meanings listed here.
QComboBox* Combo(QDialog& d, int i) {
    return All<QComboBox>(d).at(i); // size, fit, transition, at the end, advance
}
// Captions are compared with every '&' removed, so "Choose..." matches "&Choose...". The first
// match wins. No match ends the whole test run through qFatal instead of returning null.
QPushButton* Button(QDialog& d, const QString& caption) {
    for (QPushButton* b : All<QPushButton>(d))
        if (b->text().remove('&') == caption)
            return b;
    qFatal("no button %s", qPrintable(caption));
}

// The letter after a single '&'.
QChar AccessKey(const QString& caption) {
    // The bound i + 1 < size keeps caption[i + 1] in range, so a trailing '&' is ignored. A
    // doubled "&&" is a literal ampersand and is stepped over. For "Fish && &Chips", the pair at 5
    // and 6 is skipped and 'c' is returned from the '&' at 8.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption[i] == '&') {
            if (caption[i + 1] != '&')
                return caption[i + 1].toLower();
            ++i;
        }
    // A null QChar means no access key, which theKeyboardReachesEverything reports as a failure.
    return {};
}

// Each pixel's colour depends on its position, so the JPEG holds varied content of the given size.
// For example, pixel (300, 2) gets qRgb(44, 2, 88).
QString WritePhoto(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    // An empty string comes back when saving fails, so a caller sees a missing file rather than a
    // stale path.
    return image.save(path, "JPEG", 90) ? path : QString();
}

} // namespace

// Each private slot is a QTest test function. A slot ending in _data supplies the rows for the
// slot of the same name.
class TestMovieOptionsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Runs once before all tests, so no test reads or writes the user's real settings.
        test::UseTemporarySettings();
        // Widgets made later format numbers in the C locale, so decimals use '.' whatever the
        // machine's language is.
        QLocale::setDefault(QLocale::c());
    }
    // Runs after every test function. It undoes the application folder that the converter test
    // points at its temporary directory, so later tests don't use it.
    void cleanup() { SetApplicationFolder({}); }

    void theDialogShowsTheOptionsAndGivesThemBack_data() {
        QTest::addColumn<MovieOptions>("options");
        QTest::newRow("plain") << MovieOptions{};
        // Every offered size gets its own row, named by its size text, so offering a new size adds
        // a case automatically.
        for (const QSize& s : MovieOptionsDialog::OfferedSizes())
            QTest::newRow(qPrintable(MovieSizeText(s))) << Changed([s](auto& o) { o.size = s; });
        // 1000x333 is not among the offered sizes, so this row takes the typed-size path.
        QTest::newRow("typed size") << Changed([](auto& o) { o.size = {1000, 333}; });
        QTest::newRow("contain on black") << Changed([](auto& o) {
            o.fit = MovieFit::Contain;
            o.background = Qt::black;
        });
        QTest::newRow("cover") << Changed([](auto& o) { o.fit = MovieFit::Cover; });
        QTest::newRow("crossfade") << Changed([](auto& o) { o.crossfadeSeconds = 0.75; });
        // Many decimal places check that the seconds come back equal through the spin box, not
        // rounded to its shown precision.
        QTest::newRow("crossfade of many digits")
            << Changed([](auto& o) { o.crossfadeSeconds = 0.3333333; });
        QTest::newRow("music spread") << Changed([](auto& o) {
            // A space and a non-ASCII letter in the path check that the name passes through
            // unchanged.
            o.music = "/home/a b/Träume.mp3";
            o.spreadOverMusic = true;
        });
        QTest::newRow("stop, click") << Changed([](auto& o) {
            o.atEnd = MovieEnd::Stop;
            o.advance = MovieAdvance::Click;
        });
        QTest::newRow("both") << Changed([](auto& o) { o.advance = MovieAdvance::Both; });
    }
    void theDialogShowsTheOptionsAndGivesThemBack() {
        QFETCH(MovieOptions, options);
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, options, {});
        // Nothing is touched, so the options read back must equal the ones given.
        QCOMPARE(d.options(), options);
        QCOMPARE(d.windowTitle(), QString("Movie Options"));
        // The typed size's boxes take a size only where no size offered is chosen.
        const bool typed =
            !options.size.isEmpty() && !MovieOptionsDialog::OfferedSizes().contains(options.size);
        QCOMPARE(All<QSpinBox>(d)[0]->isEnabled(), typed);
        QCOMPARE(All<QDoubleSpinBox>(d)[0]->isEnabled(), options.crossfadeSeconds > 0);
        QCOMPARE(All<QCheckBox>(d)[0]->isEnabled(), !options.music.isEmpty());
    }

    void theControlsSetTheOptions() {
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, {}, {});
        QComboBox* size = Combo(d, 0);
        QCOMPARE(size->itemText(0), QString("Original size"));
        // Index 2 is 1280x720, and the "Other size" step below relies on this being the shown
        // size.
        size->setCurrentIndex(2);
        QCOMPARE(d.options().size, QSize(1280, 720));
        // "Other size" starts from the size shown and takes what is typed.
        size->setCurrentIndex(size->count() - 1);
        QCOMPARE(d.options().size, QSize(1280, 720));
        // Extreme values, 6553 wide and 1 high, check that each box is read on its own. The next
        // check pins the upper limit to MaxStageSide.
        All<QSpinBox>(d)[0]->setValue(6553);
        All<QSpinBox>(d)[1]->setValue(1);
        QCOMPARE(d.options().size, QSize(6553, 1));
        QCOMPARE(All<QSpinBox>(d)[0]->maximum(), MaxStageSide);
        Combo(d, 1)->setCurrentIndex(2);
        QCOMPARE(d.options().fit, MovieFit::Cover);
        // A crossfade has its seconds; a cut has none, whatever the box holds.
        All<QDoubleSpinBox>(d)[0]->setValue(2.5);
        QCOMPARE(d.options().crossfadeSeconds, 0.0);
        Combo(d, 2)->setCurrentIndex(1);
        QCOMPARE(d.options().crossfadeSeconds, 2.5);
        Combo(d, 3)->setCurrentIndex(1);
        QCOMPARE(d.options().atEnd, MovieEnd::Stop);
        Combo(d, 4)->setCurrentIndex(1);
        QCOMPARE(d.options().advance, MovieAdvance::Click);
        // The item texts pin the order of the entries, so the indices chosen above mean what the
        // checks claim.
        QCOMPARE(Combo(d, 1)->itemText(0), QString("Shrink only larger pictures"));
        QCOMPARE(Combo(d, 1)->itemText(1), QString("Fit every picture whole"));
        QCOMPARE(Combo(d, 1)->itemText(2), QString("Fill the movie (cropping)"));
        QCOMPARE(Combo(d, 3)->itemText(1), QString("Stay on the last picture"));
        QCOMPARE(Combo(d, 4)->itemText(1), QString("By click or arrow keys"));
    }

    void theColourButtonAsksForAColourStartingAtItsOwn() {
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, Changed([](auto& o) { o.background = QColor(0, 0, 128); }),
                             {});
        // The button is found by its caption, the colour in hex without '#'; for example, (0, 0,
        // 128) gives "000080".
        QPushButton* colour = Button(d, "000080");
        // Answers are used in order: the first ask gets a cancel (nullopt), the second gets
        // orange.
        desktop.colourAnswers << std::nullopt << QColor(0xff, 0x80, 0x00);
        QTest::mouseClick(colour, Qt::LeftButton); // cancelled: nothing changes
        QCOMPARE(d.options().background, QColor(0, 0, 128));
        QTest::mouseClick(colour, Qt::LeftButton);
        QCOMPARE(d.options().background, QColor(0xff, 0x80, 0x00));
        QCOMPARE(colour->text(), QString("FF8000"));
        const QList<test::Box> asked = desktop.boxesOfKind(test::Box::Colour);
        QCOMPARE(asked.size(), 2);
        // The colour box is opened with the current colour, in '#' form, as its preset.
        QCOMPARE(asked[0].preset, QString("#000080"));
        QCOMPARE(desktop.unexpected, 0);
    }

    void musicIsChosenInADialogOrNone() {
        test::ScriptedDesktop desktop;
        QTemporaryDir dir;
        MovieOptionsDialog d(desktop, {}, {});
        QCheckBox* spread = All<QCheckBox>(d)[0];
        QCOMPARE(spread->text().remove('&'), QString("Spread the pictures over the music"));
        QVERIFY(!spread->isEnabled());
        // The song file is never created; the dialog only records the path that the desktop
        // answers.
        const QString song = dir.filePath("Lied für dich.ogg");
        // An empty path is a cancelled file box and must leave the music unset.
        desktop.oneFileAnswers << QString() << song;
        QTest::mouseClick(Button(d, "Choose..."), Qt::LeftButton); // cancelled
        QCOMPARE(d.options().music, QString());
        QTest::mouseClick(Button(d, "Choose..."), Qt::LeftButton);
        QCOMPARE(d.options().music, song);
        QVERIFY(spread->isEnabled());
        // The filter offered must name each audio pattern; QVERIFY2 prints the whole filter on
        // failure.
        const test::Box asked = desktop.boxesOfKind(test::Box::OneFile).last();
        for (const char* pattern : {"*.mp3", "*.wav", "*.flac", "*.ogg"})
            QVERIFY2(asked.filter.contains(pattern), qPrintable(asked.filter));
        // Chosen again, the dialog opens where the music is.
        desktop.oneFileAnswers << QString();
        QTest::mouseClick(Button(d, "Choose..."), Qt::LeftButton);
        // The preset is the folder that holds the chosen song, not the song itself.
        QCOMPARE(desktop.boxesOfKind(test::Box::OneFile).last().preset, dir.path());
        QTest::mouseClick(Button(d, "No music"), Qt::LeftButton);
        QCOMPARE(d.options().music, QString());
        QVERIFY(!spread->isEnabled());
    }

    // Every control is reached by Tab and has its own access key; Enter is OK wherever the
    // focus is, Escape is Cancel.
    void theKeyboardReachesEverything() {
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, Changed([](auto& o) {
                                 o.size = {1000, 500};
                                 o.crossfadeSeconds = 1;
                                 o.music = "/m/a.mp3";
                             }),
                             {});
        // The dialog must be shown and active before focus moves and key clicks reach its widgets.
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        Combo(d, 0)->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached{Combo(d, 0)};
        // Twenty Tab presses are meant to pass every control at least once. A dialog with more
        // focusable controls than this would leave some unreached.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        // Only visible buttons, combos and spin boxes must be reachable; hidden widgets are
        // skipped.
        for (QWidget* c : d.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c) ||
                                 qobject_cast<QAbstractSpinBox*>(c);
            if (control && c->isVisible())
                QVERIFY2(reached.contains(c), c->metaObject()->className());
        }
        QMap<QChar, QString> keys;
        QStringList captions;
        for (QLabel* l : All<QLabel>(d)) {
            // A label with an access key leads to a control (else it shows its '&').
            if (l->text().contains('&'))
                QVERIFY2(l->buddy() && l->buddy()->focusPolicy() != Qt::NoFocus,
                         qPrintable(l->text()));
            // Only labels with a buddy give captions; other labels are plain text.
            if (l->buddy())
                captions << l->text();
        }
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            // Cancel is Escape; the colour button shows its colour.
            if (b->text() != "Cancel" && b->icon().isNull())
                captions << b->text();
        for (const QString& caption : captions) {
            const QChar key = AccessKey(caption);
            QVERIFY2(!key.isNull(), qPrintable(caption + " has no access key"));
            // A clash fails with both captions and the shared letter, so the message tells which
            // two to change.
            QVERIFY2(!keys.contains(key),
                     qPrintable(caption + " and " + keys.value(key) + " share " + key));
            keys.insert(key, caption);
        }
        // Alt+Z: the size; Alt+S: the spread box.
        QTest::keyClick(&d, Qt::Key_Z, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Combo(d, 0)));
        QTest::keyClick(&d, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Combo(d, 2)));
        QTest::keyClick(&d, Qt::Key_M, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Button(d, "Choose...")));
        QTest::keyClick(&d, Qt::Key_S, Qt::AltModifier);
        // QTRY is needed because the check box is toggled a moment after the access key, not
        // during keyClick.
        QTRY_VERIFY(All<QCheckBox>(d)[0]->isChecked());
        // Enter in a number box: OK.
        All<QSpinBox>(d)[0]->setFocus();
        // Return in a spin box accepts the dialog even though OK does not have focus, and it hides
        // the dialog.
        QTest::keyClick(All<QSpinBox>(d)[0], Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // The same dialog is shown again and rejected by Escape from another control, so Escape
        // works wherever the focus is.
        QTest::keyClick(Combo(d, 1), Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // The estimate arrives from the background and follows the size and fit at once.
    void theEstimateFollowsTheSizeAndFit() {
        QTemporaryDir dir;
        // The last entry is a text file, not a picture. The expected values come from
        // ReadPictureFacts over the same list, so both sides treat it alike.
        const QStringList photos{WritePhoto(dir.filePath("a.jpg"), {800, 600}),
                                 WritePhoto(dir.filePath("b b.jpg"), {640, 480}),
                                 test::WriteFile(dir.filePath("notes.txt"), "x")};
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, {}, photos);
        // Counts each time a new estimate is shown, which the last check uses.
        QSignalSpy shown(&d, &MovieOptionsDialog::estimateShown);
        // The estimate is worked out in the background; QTRY keeps the event loop running until it
        // is ready or the time runs out.
        QTRY_VERIFY(d.estimateReady());
        const QList<PictureFacts> facts = ReadPictureFacts(photos);
        QCOMPARE(d.estimateText(), AboutSizeText(EstimateMovieBytes(facts, {}, MovieFit::Shrink)));
        // 800x600 equals the larger photo, so shrinking changes nothing and the estimate must
        // match the original-size one.
        Combo(d, 0)->setCurrentIndex(4); // 800x600: the same stage
        QCOMPARE(d.estimateText(), AboutSizeText(EstimateMovieBytes(facts, {}, MovieFit::Shrink)));
        Combo(d, 0)->setCurrentIndex(Combo(d, 0)->count() - 1);
        All<QSpinBox>(d)[0]->setValue(80);
        All<QSpinBox>(d)[1]->setValue(60);
        const QString small = d.estimateText();
        QCOMPARE(small, AboutSizeText(EstimateMovieBytes(facts, {80, 60}, MovieFit::Shrink)));
        // Sanity check on the estimator itself: an 80x60 stage must come out under a tenth of the
        // original-size figure.
        QVERIFY(EstimateMovieBytes(facts, {80, 60}, MovieFit::Shrink) <
                EstimateMovieBytes(facts, {}, MovieFit::Shrink) / 10);
        Combo(d, 1)->setCurrentIndex(2);
        QCOMPARE(d.estimateText(),
                 AboutSizeText(EstimateMovieBytes(facts, {80, 60}, MovieFit::Cover)));
        // At least the first estimate plus the size and fit changes; "at least" allows extra
        // updates from intermediate values.
        QVERIFY(shown.count() >= 4);
    }

    // An MP3 track goes into the movie as it is: its bytes count; no music, none.
    void theEstimateCountsAnMp3Track() {
        QTemporaryDir dir;
        const QStringList photos{WritePhoto(dir.filePath("a.jpg"), {800, 600})};
        // Three million bytes in a file with an upper-case extension, so the MP3 check must ignore
        // case.
        const QString song = test::WriteFile(dir.filePath("Lied.MP3"), QByteArray(3'000'000, 'x'));
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, Changed([&](auto& o) { o.music = song; }), photos);
        QTRY_VERIFY(d.estimateReady());
        const qint64 pictures = EstimateMovieBytes(ReadPictureFacts(photos), {}, MovieFit::Shrink);
        QCOMPARE(d.estimateText(), AboutSizeText(pictures + 3'000'000));
        QTest::mouseClick(Button(d, "No music"), Qt::LeftButton);
        // Removing the music needs no background work, so the estimate is ready at once and counts
        // only the pictures.
        QVERIFY(d.estimateReady());
        QCOMPARE(d.estimateText(), AboutSizeText(pictures));
        // Chosen again: the size arrives from the background.
        desktop.oneFileAnswers << song;
        QTest::mouseClick(Button(d, "Choose..."), Qt::LeftButton);
        // Choosing the song again means its size is read in the background, so ready is awaited
        // again.
        QTRY_VERIFY(d.estimateReady());
        QCOMPARE(d.estimateText(), AboutSizeText(pictures + 3'000'000));
    }

    void anEmptyListHasNoEstimate() {
        test::ScriptedDesktop desktop;
        MovieOptionsDialog d(desktop, {}, {});
        QVERIFY(d.estimateReady());
        // With no photos the estimate is ready from the start and shows this text instead of a
        // size.
        QCOMPARE(d.estimateText(), QString("no pictures listed"));
    }

    // A store that cannot be written is told as every setting's failure is, under the button.
    void aStoreThatCannotBeWrittenIsTold() {
        QTemporaryDir dir;
        // A plain file sits where the settings folder would have to be created, so every write
        // below it fails.
        const QString blocker = test::WriteFile(dir.filePath("blocker"), "x");
        test::ScriptedDesktop desktop;
        SettingsStore store(blocker + "/Marrowind/Velmarrow Software.conf");
        MainWindow w(desktop, store);
        // The scripted desktop hands each dialog to this callback in place of the user. Returning
        // true reports it as accepted, so the chosen size is written.
        desktop.onDialog = [](QDialog& d) {
            Combo(d, 0)->setCurrentIndex(1);
            return true;
        };
        test::PushButton8(w)->click();
        const QStringList texts = desktop.messages();
        // Exactly one message, naming MovieSize; the write that fails first is the only one
        // reported.
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts[0].startsWith("The setting MovieSize could not be saved"),
                 qPrintable(texts[0]));
        // The message goes on after a \r\n line break with the place the failure was reported
        // from.
        QVERIFY(
            texts[0].contains("\r\nin Kestrowin2021/08/31.Form1.PushButton8_Click at line 100"));
    }

    // The main window's button: OK writes the options through, Cancel writes nothing, and the
    // next run hands them to the converter.
    void theButtonWritesOnOkAndTheRunUsesThem_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("OK by mouse") << true << false;
        QTest::newRow("OK by keyboard") << true << true;
        QTest::newRow("Cancel") << false << false;
    }
    void theButtonWritesOnOkAndTheRunUsesThem() {
        QFETCH(bool, ok);
        QFETCH(bool, byKeyboard);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("app"));
        SetApplicationFolder(dir.filePath("app"));
        // The converter is placed in the application folder, and ConverterCalls later reads back
        // each call made to it.
        test::WriteConverter(dir.filePath("app"));
        test::ScriptedDesktop desktop;
        test::RecordingSettings store(dir.filePath("s.conf"));
        // Written through the base class, so the setup is not recorded. Text2 is the folder where
        // output.swf is expected.
        store.SettingsStore::writeSetting("Text2", dir.path() + "/");
        // An old song is stored so that Cancel can be seen to keep it: the run then still passes
        // --audio.
        store.SettingsStore::writeSetting(MusicKey, "/m/old.mp3");
        MainWindow w(desktop, store);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The "photo" is a few bytes, not an image; only its path reaches the converter's command
        // line.
        const QString a = test::WriteFile(dir.filePath("a.jpg"), "JPEG");
        w.fileList().append(a);
        QStringList seenMusic;
        // The dialog's own keyboard is tried above; here the user sets it by mouse and leaves
        // it by Enter, a click on OK or Escape.
        desktop.onDialog = [&](QDialog& d) {
            // The cast relies on the main window's button opening a MovieOptionsDialog.
            auto& dialog = static_cast<MovieOptionsDialog&>(d);
            // Records the music the dialog opened with, proving it read the stored song.
            seenMusic << dialog.options().music;
            dialog.show();
            Combo(dialog, 0)->setCurrentIndex(2); // 1280x720
            Combo(dialog, 3)->setCurrentIndex(1); // stay on the last picture
            QTest::mouseClick(Button(dialog, "No music"), Qt::LeftButton);
            if (!ok)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (byKeyboard)
                QTest::keyClick(Combo(dialog, 3), Qt::Key_Return);
            else
                QTest::mouseClick(Button(dialog, "OK"), Qt::LeftButton);
            // Accepted only when the dialog both returned Accepted and closed, whichever way it
            // was left.
            return dialog.result() == QDialog::Accepted && !dialog.isVisible();
        };
        // Drops the writes made while loading, so only the dialog's writes are compared.
        store.writes.clear();
        if (byKeyboard) {
            test::PushButton1(w)->setFocus();
            // Alt+P triggers the main window button's access key with focus elsewhere, on
            // PushButton1.
            QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
        } else {
            QTest::mouseClick(test::PushButton8(w), Qt::LeftButton);
        }
        // QTRY is needed because the access key clicks the button only after the key event
        // returns.
        QTRY_COMPARE(seenMusic, QStringList{"/m/old.mp3"}); // an access key clicks a moment later
        QCOMPARE(desktop.boxesOfKind(test::Box::Dialog).size(), 1);
        QCOMPARE(desktop.boxesOfKind(test::Box::Dialog)[0].title, QString("Movie Options"));
        const QStringList keys{MovieSizeKey, MovieFitKey,        MovieBackgroundKey, CrossfadeKey,
                               MusicKey,     SpreadOverMusicKey, AtEndKey,           AdvanceKey};
        if (ok)
            QCOMPARE(store.writesOf(keys),
                     (QStringList{"MovieSize=1280x720", "MovieFit=shrink", "MovieBackground=FFFFFF",
                                  "Crossfade=0", "Music=", "SpreadOverMusic=False", "AtEnd=stop",
                                  "Advance=time"}));
        else
            QCOMPARE(store.writesOf(keys), QStringList());
        // PushButton5 runs the conversion with whatever the store now holds.
        test::PushButton5(w)->click();
        const QList<QStringList> calls = test::ConverterCalls(dir.filePath("app"));
        QCOMPARE(calls.size(), 1);
        const QString movie = dir.filePath("output.swf");
        // After OK, the size and end appear and --audio is gone because music was cleared. After
        // Cancel, no size or end flags appear and the stored old song is still passed.
        if (ok)
            QCOMPARE(calls[0], (QStringList{"-r", "1", "--skip-bad", "-W", "1280", "-H", "720",
                                            "--end", "stop", "-o", movie, "--", a}));
        else
            QCOMPARE(calls[0], (QStringList{"-r", "1", "--skip-bad", "--audio", "/m/old.mp3", "-o",
                                            movie, "--", a}));
        QCOMPARE(desktop.unexpected, 0);
    }
};

// QTEST_MAIN makes the QApplication and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMovieOptionsDialog)
#include "tst_movieoptionsdialog.moc"
