// The conversion run behind "Start Converting", on real files in temporary folders with a
// converter stand-in in a temporary application folder and a scripted desktop.
#include "ConvertTestSupport.h"
#include "convert/ConversionRun.h"
#include "platform/AppInfo.h"

#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace vm;
using namespace vm::test;

namespace {
// Start of the many-to-one end box. Each test appends the movie's full path, as in Done +
// out/output.swf. Further paragraphs follow after another "\r\r" when rows were left out or the
// movie is large.
const QString Done = "Done.\r\rSWF file created: ";
const QString Failed = "Conversion failed.";
const QString NoFiles = "No files added.";
const QString NoFolder = "Folder does not exist. Please select another folder.";
// Shown when the delay is read as a number that is zero or below. delayNotAboveZeroIsTold checks
// it against "0", " 0.0 ", "-0,5" and "0e5", so each of these must first count as a number.
const QString BadDelay =
    "You must enter a delay greater than zero otherwise there will no time to \"see\" the results.";
// Given only for an empty or all-blank delay box. Any other text that is no number gets NotANumber
// instead.
const QString NoDelay = "Please enter the delay between images in seconds, such as 1 or 0.5.";
// Builds the box for a delay that is text but no number. The quoted entry is the trimmed one, so "
// 2 s " appears as "2 s".
QString NotANumber(const QString& typed) {
    return "The delay between images, \"" + typed +
           "\", is not a number of seconds. Please enter a delay such as 1 or 0.5.";
}
// Appended to the read-only box when the movies were to go beside the images. The box for a chosen
// output folder ends with "Please select another folder." instead.
const QString SaveToFolderHint =
    "\r\rPlease choose \"Save results to this folder:\" and a folder that can be written.";

// A missing file yields "<unreadable>" rather than an empty array. A comparison against "old" or
// "SWF" then fails with a visible value instead of matching an empty file.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The rows of a case that holds in both modes: the column "many" and a row for each mode.
void BothModes() {
    QTest::addColumn<bool>("many");
    QTest::newRow("many to one") << true;
    QTest::newRow("one to one") << false;
}

// The same with a second truth column: each mode with it true and with it false, each row named
// after the mode and, after a comma, whenTrue or whenFalse (nothing for an empty one).
void BothModes(const char* column, const char* whenTrue, const char* whenFalse) {
    QTest::addColumn<bool>("many");
    QTest::addColumn<bool>(column);
    // Rows come in this order: many to one with the column true, then false, then one to one true,
    // then false. For BothModes("beside", "beside the images", "to the folder") the first row is
    // "many to one, beside the images".
    for (const bool many : {true, false})
        for (const bool value : {true, false}) {
            const QString what = QString::fromUtf8(value ? whenTrue : whenFalse);
            const QString mode =
                many ? QStringLiteral("many to one") : QStringLiteral("one to one");
            // With an empty label, as cameraCardWithItsSidecars passes for true, the row carries
            // only the mode's name. The four names stay distinct only while the two labels differ.
            QTest::newRow(qPrintable(what.isEmpty() ? mode : mode + ", " + what)) << many << value;
        }
}

// True when chmod succeeded. Callers wrap the setup calls in QVERIFY but ignore the result when
// putting modes back afterwards.
bool SetMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Runs f as the ordinary user "nobody" when the test runs as root, who may write anything;
// false when the user cannot be changed here.
bool AsOrdinaryUser(const std::function<void()>& f) {
    // Not root: permission bits already bind this user, so f runs as it is and the call counts as
    // a success.
    if (::geteuid() != 0) {
        f();
        return true;
    }
    // The group is changed first, because once the effective user is no longer root the process
    // may no longer change its group. If seteuid fails after setegid succeeded, the group is set
    // back to 0 and the caller learns the switch failed.
    if (::setegid(65534) != 0 || ::seteuid(65534) != 0) {
        [[maybe_unused]] const int back = ::setegid(0);
        return false;
    }
    f();
    // Restored in the opposite order: the user must be root again before setegid(0) is allowed. A
    // false result here means f has already run, yet callers still skip.
    return ::seteuid(0) == 0 && ::setegid(0) == 0;
}

// Each test builds its own fixture. app holds the converter, img the images and out the chosen
// output folder. Members are built in declaration order, so d exists before busy is constructed
// from it.
struct Fixture {
    QTemporaryDir app, img, out;
    TurnDesktop d;
    FakeControls c;
    FileListModel list;
    BusyState busy{d};
    // Passed straight to RunConversion. theResultBoxLeadsToTheMovie shows that, with it false, the
    // many-to-one end box offers only "&Open Folder".
    bool offerPlay = false;
    // Overwritten by every run, so after several runs only the last run's choice and movie remain.
    ConversionResult result;

    // The behaviour text goes to WriteConverter: "WRITE" for plain tests, and shell text in tests
    // such as manyToOneFailures. The output box gets out's path with a trailing slash, which is
    // also how one-to-one end messages quote it.
    explicit Fixture(const QString& behaviour = "WRITE") {
        WriteConverter(app.path(), behaviour);
        SetApplicationFolder(app.path());
        c.text2 = out.path() + "/";
    }
    // Clears the application folder, so a later test cannot reach this fixture's converter once
    // its temporary folder is gone.
    ~Fixture() { SetApplicationFolder({}); }
    // Writes a file holding "JPEG" at img/name and appends it as a row. Returns the full path,
    // which tests use in expected converter commands and messages.
    QString image(const QString& name) {
        const QString path = WriteFile(img.filePath(name), "JPEG");
        list.append(path);
        return path;
    }
    // A fresh ErrorTrap at the convert-button site wraps each call. A nested run(), as
    // secondClickDuringARunDoesNothing makes from onYield, therefore gets a trap of its own.
    void run() {
        ErrorTrap trap(d, TrapLocation(trapsite::ConvertButton));
        result = RunConversion(d, trap, list, c, busy, offerPlay);
    }
    // Every converter start recorded in the application folder so far, oldest first. Tests that
    // run twice slice the list with mid.
    QList<QStringList> calls() const { return ConverterCalls(app.path()); }
    QStringList messages() const { return d.messages(); }
};

// Nothing of a run began: no pointer change, no text on the bar, no converter started, and the
// window is not busy. A test calls it last: a failed check ends this helper only.
void VerifyNothingRan(const Fixture& f) {
    // An empty pointer history means the wait pointer was never set. This is what tells a check
    // made before the run apart from one made during it.
    QVERIFY(f.d.pointerHistory.isEmpty());
    QVERIFY(f.c.textHistory.isEmpty());
    QVERIFY(f.calls().isEmpty());
    QVERIFY(!f.busy.converting());
}
} // namespace

class TestConversionRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        UseTemporarySettings();
        // The C locale is the default, so tests that set no locale of their own read and show "."
        // as the decimal point. Locale tests set another one and put C back before checking.
        QLocale::setDefault(QLocale::c());
    }

    // The empty-list check wins over every other problem: a missing folder and a delay of "abc"
    // still give only NoFiles.
    void emptyListIsToldWhateverTheOptions_data() {
        QTest::addColumn<bool>("many");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("delay");
        QTest::newRow("many") << true << true << "1";
        QTest::newRow("one") << false << true << "1";
        QTest::newRow("missing folder") << true << false << "1";
        QTest::newRow("bad delay") << true << true << "abc";
    }
    void emptyListIsToldWhateverTheOptions() {
        QFETCH(bool, many);
        QFETCH(bool, folderExists);
        QFETCH(QString, delay);
        Fixture f;
        many ? f.c.many() : f.c.one();
        if (!folderExists)
            f.c.text2 = "/nonexistent/";
        f.c.text1 = delay;
        f.run();
        QCOMPARE(f.messages(), QStringList{NoFiles});
        // The box carries the application's title and no icon.
        QCOMPARE(f.d.boxes[0].title, ApplicationTitle());
        QCOMPARE(f.d.boxes[0].icon, BoxIcon::None);
        VerifyNothingRan(f);
    }

    // In the "a file" row the folder box holds the image's own path, a file rather than a folder.
    // The beside rows put a bad or empty path in text2 and still succeed, because text2 is not
    // read when saving beside the images.
    void outputFolderIsChecked_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("missing") << false << "/nonexistent/" << QStringList{NoFolder};
        QTest::newRow("empty") << false << "" << QStringList{NoFolder};
        QTest::newRow("a file") << false << "FILE" << QStringList{NoFolder};
        QTest::newRow("beside, missing") << true << "/nonexistent/" << QStringList{"DONE"};
        QTest::newRow("beside, empty") << true << "" << QStringList{"DONE"};
    }
    void outputFolderIsChecked() {
        QFETCH(bool, beside);
        QFETCH(QString, folder);
        QFETCH(QStringList, messages);
        Fixture f;
        const QString a = f.image("a.jpg");
        f.c.many();
        beside ? f.c.beside() : f.c.toFolder(folder == "FILE" ? a : folder);
        if (beside)
            f.c.text2 = folder;
        f.run();
        // "DONE" is a marker filled in here, because the image folder's path is known only once
        // the fixture exists.
        if (messages == QStringList{"DONE"})
            messages = QStringList{Done + f.img.filePath("output.swf")};
        QCOMPARE(f.messages(), messages);
        // One converter start when saving beside the images, none when the folder check stopped
        // the run.
        QCOMPARE(f.calls().size(), beside ? 1 : 0);
        QVERIFY(!f.busy.converting());
    }

    // A folder the movies cannot be written to is told, with the reason, before any row is
    // shown. Beside the images (the installed samples, say) the box points to the other
    // choice.
    void readOnlyOutputFolderIsToldBeforeAnyRow_data() {
        // Four rows: each mode with the read-only folder being either the images' Samples folder
        // or the chosen output folder.
        BothModes("beside", "beside the images", "to the folder");
    }
    void readOnlyOutputFolderIsToldBeforeAnyRow() {
        QFETCH(bool, many);
        QFETCH(bool, beside);
        Fixture f;
        many ? f.c.many() : f.c.one();
        const QString samples = f.img.filePath("Samples");
        f.image("Samples/sample01.jpg");
        f.image("Samples/sample02.jpg");
        if (beside)
            f.c.beside();
        const QString readOnly = beside ? samples : f.out.path();
        // Both parents get mode 0755, so the unprivileged user can enter them and reach the folder
        // under test. Only readOnly then loses its write bits.
        QVERIFY(SetMode(f.img.path(), 0755) && SetMode(f.out.path(), 0755));
        QVERIFY(SetMode(readOnly, 0555));
        bool changed = AsOrdinaryUser([&] { f.run(); });
        // Restored before the skip check and the comparisons, which return at once on failure. The
        // temporary folders can then be removed in every case.
        SetMode(readOnly, 0755);
        if (!changed)
            QSKIP("cannot run as an ordinary user here");
        const QString why = "you have no permission to write in it.";
        QCOMPARE(f.messages(),
                 QStringList{beside ? "The folder " + samples +
                                          " of the original files cannot be written: " + why +
                                          SaveToFolderHint
                                    : "The folder " + f.out.path() + " cannot be written: " + why +
                                          "\r\rPlease select another folder."});
        QCOMPARE(f.d.boxes[0].title, ApplicationTitle());
        QCOMPARE(f.d.boxes[0].icon, BoxIcon::None);
        // The clock still at 1000 shows that no per-row wait had begun when the box appeared.
        QCOMPARE(f.d.clock, 1000.0);
        VerifyNothingRan(f);
    }

    // One to one beside the images names every folder that cannot be written; a row whose
    // folder is gone fails on its own and does not stop the others.
    void oneToOneToldEveryReadOnlyFolder() {
        Fixture f;
        f.c.one();
        f.c.beside();
        f.image("first/a.jpg");
        f.image("fine/b.jpg");
        f.image("second/c.jpg");
        f.image("first/d.jpg");
        f.list.append(f.img.filePath("gone/e.jpg"));
        // fine gets 0777 so the unprivileged user can write there. first and second become
        // read-only, and gone does not exist at all.
        QVERIFY(SetMode(f.img.path(), 0755) && SetMode(f.img.filePath("fine"), 0777));
        QVERIFY(SetMode(f.img.filePath("first"), 0555) && SetMode(f.img.filePath("second"), 0555));
        const bool changed = AsOrdinaryUser([&] { f.run(); });
        SetMode(f.img.filePath("first"), 0755);
        SetMode(f.img.filePath("second"), 0755);
        if (!changed)
            QSKIP("cannot run as an ordinary user here");
        const QString why = "you have no permission to write in it";
        // Only the first unwritable folder is named in the text; the second is counted as "One
        // more folder". Both appear, each with its reason, in the details.
        QCOMPARE(f.messages(),
                 QStringList{"The folder " + f.img.filePath("first") +
                             " of the original files cannot be written: " + why +
                             ".\r\rOne more folder of original files cannot be written either; "
                             "see the details." +
                             SaveToFolderHint});
        QCOMPARE(f.d.boxes[0].details, "These folders of original files cannot be written:\n\n" +
                                           f.img.filePath("first") + "\n" + why + "\n\n" +
                                           f.img.filePath("second") + "\n" + why);
        // No row is converted while any folder cannot be written, not even fine/b.jpg.
        QVERIFY(f.calls().isEmpty());
        // Once they can be written, every row is converted but the one whose folder is gone.
        f.d.clear();
        // The modes were restored above and this run uses the test's own user, so all five rows
        // reach the converter. gone/e.jpg fails on its own and is counted as 1 of 5.
        f.run();
        QCOMPARE(f.calls().size(), 5);
        QVERIFY2(f.messages().value(0).contains("1 of 5 files could not be converted"),
                 qPrintable(f.messages().value(0)));
    }

    void folderWriteProblemInPlainWords() {
        QTemporaryDir dir;
        // An empty optional means the folder can be written.
        QVERIFY(!FolderWriteProblem(dir.path()));
        QCOMPARE(FolderWriteProblem(dir.filePath("gone")).value_or(""),
                 QString("it does not exist"));
        QCOMPARE(FolderWriteProblem(WriteFile(dir.filePath("file"), "x")).value_or(""),
                 QString("it is not a folder"));
        // A path below a regular file is reported as "it is not a folder", not as missing.
        QCOMPARE(FolderWriteProblem(dir.filePath("file/below")).value_or(""),
                 QString("it is not a folder"));
    }

    // An older movie of the many-to-one name is replaced only when the user says so; else
    // the movie gets the next free numbered name, which the end box names. The question comes
    // before the first row.
    void existingMovieIsReplacedOnlyWhenTheUserSaysSo_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("written");
        QTest::newRow("replace it") << false << QStringList{"output.swf"} << true << "output.swf";
        QTest::newRow("keep it") << false << QStringList{"output.swf"} << false << "output (2).swf";
        // The numbering skips names already taken: with output.swf and output (2).swf present, the
        // movie becomes output (3).swf.
        QTest::newRow("keep it, (2) there too")
            << false << QStringList{"output.swf", "output (2).swf"} << false << "output (3).swf";
        QTest::newRow("keep it, beside the images")
            << true << QStringList{"output.swf"} << false << "output (2).swf";
        QTest::newRow("replace it, beside the images")
            << true << QStringList{"output.swf"} << true << "output.swf";
        // Only output.swf itself brings up the question. A numbered movie alone leaves the plain
        // name free.
        QTest::newRow("only a numbered one there, no question")
            << false << QStringList{"output (2).swf"} << false << "output.swf";
    }
    void existingMovieIsReplacedOnlyWhenTheUserSaysSo() {
        QFETCH(bool, beside);
        QFETCH(QStringList, present);
        QFETCH(bool, replace);
        QFETCH(QString, written);
        Fixture f;
        const QString a = f.image("a.jpg");
        const QString b = f.image("b.jpg");
        // "0,5" under the C locale still reads as half a second, so the expected rate is "2".
        f.c.text1 = "0,5";
        if (beside)
            f.c.beside();
        const QString folder = beside ? f.img.path() : f.out.path();
        for (const QString& name : present)
            WriteFile(folder + "/" + name, "old");
        const bool asked = present.contains("output.swf");
        // The answer is queued only when a question is expected.
        if (asked)
            f.d.yesNoAnswers << replace;
        bool beforeFirstRow = false;
        // Records, when the question appears, whether no row text has been shown and the clock has
        // not moved, which places the question before the first row.
        f.d.onBox = [&](const Box& box) {
            if (box.kind == Box::YesNo)
                beforeFirstRow = f.c.textHistory.isEmpty() && f.d.clock == 1000.0;
        };
        f.run();
        const QList<Box> questions = f.d.boxesOfKind(Box::YesNo);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions[0].text, "output.swf already exists in " + folder + ". Replace it?");
            QCOMPARE(questions[0].title, ApplicationTitle());
            QCOMPARE(questions[0].preset, QString("No")); // Enter keeps the user's movie
            QVERIFY(beforeFirstRow);
        }
        const QString movie = folder + "/" + written;
        QCOMPARE(f.calls(),
                 (QList<QStringList>{{"-r", "2", "--skip-bad", "-o", movie, "--", a, b}}));
        QCOMPARE(f.messages(), QStringList{Done + movie});
        // What the user kept is as it was.
        for (const QString& name : present)
            if (folder + "/" + name != movie)
                QCOMPARE(ReadFile(folder + "/" + name), QByteArray("old"));
        // The movie in the end holds what the converter wrote, also when it replaced an older
        // output.swf.
        QCOMPARE(ReadFile(movie), QByteArray("SWF"));
        QCOMPARE(f.d.unexpected, 0);
    }

    void delayNotAboveZeroIsTold_data() {
        QTest::addColumn<QString>("delay");
        QTest::newRow("0") << "0";
        QTest::newRow("-3") << "-3";
        QTest::newRow("-1") << "-1";
        // Blanks around the number are ignored before the value is checked.
        QTest::newRow("0.0 with blanks") << " 0.0 ";
        QTest::newRow("-0,5") << "-0,5";
        // Exponent notation counts as a number, so "0e5" reaches the zero check and gets BadDelay
        // rather than NotANumber.
        QTest::newRow("0e5") << "0e5";
    }
    void delayNotAboveZeroIsTold() {
        QFETCH(QString, delay);
        Fixture f;
        f.image("a.jpg");
        f.c.text1 = delay;
        f.run();
        QCOMPARE(f.messages(), QStringList{BadDelay});
        VerifyNothingRan(f);
    }

    // A delay that is no number gets one plain box before any row is shown, and nothing runs:
    // no error report, no second a row, no converter, no "Conversion failed.".
    void delayThatIsNoNumberIsToldAndNothingRuns_data() {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << "abc" << NotANumber("abc");
        QTest::newRow("a number, then letters") << "5abc" << NotANumber("5abc");
        // The message quotes the trimmed entry. The unit after the number makes the whole entry no
        // number.
        QTest::newRow("with its unit") << " 2 s " << NotANumber("2 s");
        QTest::newRow("two points") << "1.5.3" << NotANumber("1.5.3");
        QTest::newRow("point and comma twice") << "0,5,5" << NotANumber("0,5,5");
        QTest::newRow("infinite") << "inf" << NotANumber("inf");
        // 1e999 is beyond a double's range, so it counts as no number rather than as a long delay.
        QTest::newRow("too large for a number") << "1e999" << NotANumber("1e999");
        QTest::newRow("empty") << "" << NoDelay;
        QTest::newRow("blanks") << "   " << NoDelay;
    }
    void delayThatIsNoNumberIsToldAndNothingRuns() {
        QFETCH(QString, delay);
        QFETCH(QString, message);
        Fixture f;
        f.image("a.jpg");
        f.image("b.jpg");
        // An older output.swf is present, yet the delay check comes first, so no replace question
        // is asked and nothing is overwritten.
        const QString old = WriteFile(f.out.filePath("output.swf"), "old");
        f.c.text1 = delay;
        f.run();
        QCOMPARE(f.messages(), QStringList{message});
        QCOMPARE(f.d.boxes[0].title, ApplicationTitle());
        QCOMPARE(f.d.boxes[0].icon, BoxIcon::None);
        QCOMPARE(f.d.clock, 1000.0);
        QCOMPARE(f.d.unexpected, 0);
        VerifyNothingRan(f);
    }

    // A delay the movie cannot show is told in seconds, with the delays that work, before
    // any row is shown; the limits are the converter's (1/256 to 255.99 frames per second,
    // 16,000 frames).
    void delayAMovieCannotShowIsToldBeforeTheRun_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<int>("images");
        QTest::addColumn<QString>("message"); // empty: the run goes on
        const QLocale c = QLocale::c();
        const QLocale de(QLocale::German, QLocale::Germany);
        // Every too-short or too-long box ends with this sentence and a range. The range is shown
        // in the user's locale, as the German rows show with "0,0039".
        const QString from = "\r\rPlease enter a delay from ";
        QTest::newRow("1e-9") << c << "1e-9" << 1
                              << "A delay of 1e-9 seconds is too short for a movie." + from +
                                     "0.0039 to 4116582 seconds.";
        QTest::newRow("a millisecond, German")
            << de << "0,001" << 1
            << "A delay of 0,001 seconds is too short for a movie." + from +
                   "0,0039 to 4116582 seconds.";
        // With two images the longest delay allowed is half that for one image: 4116582 / 2 =
        // 2058291 seconds. The shortest stays 0.0039.
        QTest::newRow("just too short") << c << "0.0038" << 2
                                        << "A delay of 0.0038 seconds is too short for a movie." +
                                               from + "0.0039 to 2058291 seconds.";
        // The shortest delay the messages show is accepted, so the run goes on and makes
        // output.swf.
        QTest::newRow("the shortest shown works") << c << "0.0039" << 1 << "";
        QTest::newRow("58 days") << c << "5e6" << 1
                                 << "A delay of 5e6 seconds is too long for a movie of one "
                                    "image." +
                                        from + "0.0039 to 4116582 seconds.";
        QTest::newRow("116 days, three images")
            << c << "1e7" << 3
            << "A delay of 1e7 seconds is too long for a movie of 3 images." + from +
                   "0.0039 to 1372108 seconds.";
        // A German "2,83" for 16000 images is too long, since that many images allow at most 2,5
        // seconds each. Both bounds come with a decimal comma.
        QTest::newRow("a camera card's worth")
            << de << "2,83" << 16000
            << "A delay of 2,83 seconds is too long for a movie of 16000 images." + from +
                   "0,0039 to 2,5 seconds.";
        // One image beyond 16000 gets a box of its own that names no delay.
        QTest::newRow("more images than frames")
            << c << "1" << 16001
            << "A movie can show at most 16000 images, and the list holds 16001.\r\r"
               "Please convert them in parts of 16000 images or fewer.";
    }
    void delayAMovieCannotShowIsToldBeforeTheRun() {
        QFETCH(QLocale, locale);
        QFETCH(QString, delay);
        QFETCH(int, images);
        QFETCH(QString, message);
        // The locale is set before the fixture and run, and set back to C right after the run,
        // before any check. A failing QCOMPARE returns at once and would otherwise leave the
        // locale set for later tests.
        QLocale::setDefault(locale);
        Fixture f;
        const QString a = f.image("a.jpg");
        // The same path is appended images − 1 more times. Repeats count as separate images, so
        // 16001 rows need only one file.
        for (int i = 1; i < images; ++i)
            f.list.append(a);
        f.c.text1 = delay;
        f.run();
        QLocale::setDefault(QLocale::c());
        if (message.isEmpty()) {
            QCOMPARE(f.calls().size(), 1);
            QCOMPARE(f.messages(), QStringList{Done + f.out.filePath("output.swf")});
            return;
        }
        QCOMPARE(f.messages(), QStringList{message});
        QCOMPARE(f.d.clock, 1000.0);
        VerifyNothingRan(f);
    }

    void delayIsReadByTheUsersLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("rate");
        // The rate is the reciprocal of the delay: "2" gives "0.5", "0.5" gives "2", and "3" gives
        // 0.333333333333333, which has 15 significant digits.
        QTest::newRow("C 2") << QLocale::c() << "2"
                             << "0.5";
        QTest::newRow("C 0.5") << QLocale::c() << "0.5"
                               << "2";
        QTest::newRow("C 3") << QLocale::c() << "3"
                             << "0.333333333333333";
        QTest::newRow("de 0,5") << QLocale(QLocale::German, QLocale::Germany) << "0,5"
                                << "2";
        QTest::newRow("de 0,25") << QLocale(QLocale::German, QLocale::Germany) << "0,25"
                                 << "4";
        QTest::newRow("de 2") << QLocale(QLocale::German, QLocale::Germany) << "2"
                              << "0.5";
        QTest::newRow("fr 0,5") << QLocale(QLocale::French, QLocale::France) << "0,5"
                                << "2";
        // The other decimal point means the same.
        QTest::newRow("C 0,5") << QLocale::c() << "0,5"
                               << "2";
        QTest::newRow("en 0,5") << QLocale(QLocale::English, QLocale::UnitedStates) << "0,5"
                                << "2";
        QTest::newRow("de 0.5") << QLocale(QLocale::German, QLocale::Germany) << "0.5"
                                << "2";
        // Group separators are understood: German "1.000,5" is 1000.5 seconds, and 1 / 1000.5 =
        // 0.000999500249875062.
        QTest::newRow("de 1.000,5, grouped")
            << QLocale(QLocale::German, QLocale::Germany) << "1.000,5"
            << "0.000999500249875062";
        QTest::newRow("en 1,000.5, grouped")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "1,000.5"
            << "0.000999500249875062";
    }
    void delayIsReadByTheUsersLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, delay);
        QFETCH(QString, rate);
        QLocale::setDefault(locale);
        Fixture f;
        const QString a = f.image("a.jpg");
        f.c.text1 = delay;
        f.run();
        QLocale::setDefault(QLocale::c());
        const QString output = f.out.filePath("output.swf");
        QCOMPARE(f.calls(),
                 (QList<QStringList>{{"-r", rate, "--skip-bad", "-o", output, "--", a}}));
        QCOMPARE(f.messages(), QStringList{Done + output});
    }

    void manyToOne_data() {
        QTest::addColumn<bool>("beside");
        QTest::newRow("to folder") << false;
        QTest::newRow("beside the first") << true;
    }
    void manyToOne() {
        QFETCH(bool, beside);
        Fixture f;
        const QString a = f.image("a.jpg");
        // A subfolder and a blank in the name reach the converter as one argument, and the ".JPEG"
        // extension is accepted.
        const QString b = f.image("sub/b b.JPEG");
        const QString c = f.image("c.jpg");
        f.list.append(a); // repeats are converted again
        f.c.text1 = "2";
        if (beside)
            f.c.beside();
        f.run();
        const QString output = beside ? f.img.filePath("output.swf") : f.out.filePath("output.swf");
        QCOMPARE(f.calls(),
                 (QList<QStringList>{{"-r", "0.5", "--skip-bad", "-o", output, "--", a, b, c, a}}));
        QCOMPARE(f.messages(), QStringList{Done + output});
        QCOMPARE(f.d.boxes.last().title, ApplicationTitle());
        // One Wait per row, four here, then Default when the run ends.
        QCOMPARE(f.d.pointerHistory, (QList<Pointer>{Pointer::Wait, Pointer::Wait, Pointer::Wait,
                                                     Pointer::Wait, Pointer::Default}));
        // Progress is row / rows × 100: 1/4 gives 25, up to 4/4 giving 100. The bar goes back to 0
        // when the run ends.
        QCOMPARE(f.c.valueHistory, (QList<double>{25, 50, 75, 100, 0}));
        // Each row's name appears as it is reached. The last name appears once more before the
        // converter starts, and the caption "Progress Bar" returns at the end.
        QCOMPARE(f.c.textHistory,
                 (QStringList{"Processing: a.jpg", "Processing: b b.JPEG", "Processing: c.jpg",
                              "Processing: a.jpg", "Processing: a.jpg", "Progress Bar"}));
        // A second per row before the converter starts.
        QVERIFY(f.d.clock >= 1004.0);
        // Four rows at one second each give 1004. The bound below 1004.5 leaves no room for
        // another per-row second.
        QVERIFY(f.d.clock < 1004.5);
        QVERIFY(!f.busy.converting());
    }

    // The movie's options reach the converter; with none set the command is the plain one
    // (manyToOne above).
    void manyToOnePassesTheMovieOptions_data() {
        QTest::addColumn<bool>("spread");
        QTest::addColumn<QString>("delay");
        QTest::newRow("timed by the delay") << false << "2";
        // Spread over the music, the delay box is not read: not even a box holding no number
        // stops the run.
        QTest::newRow("spread over the music") << true << "abc";
    }
    void manyToOnePassesTheMovieOptions() {
        QFETCH(bool, spread);
        QFETCH(QString, delay);
        Fixture f;
        const QString a = f.image("a.jpg");
        const QString b = f.image("b.jpg");
        f.c.text1 = delay;
        f.c.movie.size = {1280, 720};
        f.c.movie.fit = MovieFit::Contain;
        // Becomes "-b 000080": six hexadecimal digits with no sign before them.
        f.c.movie.background = QColor(0, 0, 0x80);
        f.c.movie.crossfadeSeconds = 0.5;
        f.c.movie.music = f.img.filePath("Lied für dich.mp3");
        f.c.movie.spreadOverMusic = spread;
        f.c.movie.atEnd = MovieEnd::Stop;
        f.c.movie.advance = MovieAdvance::Both;
        f.run();
        const QString output = f.out.filePath("output.swf");
        QStringList expected;
        // With spreadOverMusic the "-r" pair is left out and "--spread-over-audio" follows the
        // music. The delay text "abc" is therefore never parsed.
        if (!spread)
            expected << "-r"
                     << "0.5";
        expected << "--skip-bad"
                 << "-W"
                 << "1280"
                 << "-H"
                 << "720"
                 << "--fit"
                 << "contain"
                 << "-b"
                 << "000080"
                 << "--crossfade"
                 << "0.5"
                 << "--audio" << f.img.filePath("Lied für dich.mp3");
        if (spread)
            expected << "--spread-over-audio";
        expected << "--end"
                 << "stop"
                 << "--advance"
                 << "both"
                 << "-o" << output << "--" << a << b;
        QCOMPARE(f.calls(), QList<QStringList>{expected});
        QCOMPARE(f.messages(), QStringList{Done + output});
    }

    // One to one passes only stage size, fit and background. Crossfade, music, end and advance are
    // absent from the expected command, as are "-r" and "--skip-bad".
    void oneToOnePassesTheStageFitAndBackground() {
        Fixture f;
        const QString a = f.image("a.jpg");
        f.c.one();
        f.c.movie.size = {800, 600};
        f.c.movie.fit = MovieFit::Cover;
        f.c.movie.background = QColor(0xff, 0xee, 0xdd);
        f.c.movie.crossfadeSeconds = 1;
        f.c.movie.music = "/m/a.mp3";
        f.c.movie.atEnd = MovieEnd::Stop;
        f.c.movie.advance = MovieAdvance::Click;
        f.run();
        QCOMPARE(f.calls(),
                 (QList<QStringList>{{"-W", "800", "-H", "600", "--fit", "cover", "-b", "FFEEDD",
                                      "-o", f.out.filePath("a.swf"), "--", a}}));
    }

    // Music that is gone or that the converter refuses fails the run, in the converter's words.
    void musicTheConverterRefusesFailsTheRun() {
        // The behaviour writes a line naming $music to standard error and exits 1. $music is
        // filled in by the loop inserted below.
        Fixture f("printf 'jpeg2swf: %s: no such file\\n' \"$music\" >&2; exit 1");
        // The stand-in names the file after --audio.
        QFile script(f.app.filePath("jpeg2swf"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QByteArray body = script.readAll();
        script.close();
        // The loop goes in right after the text "out=; prev=\n" of the written script; if that
        // text is absent, nothing changes and the details check fails. The loop keeps the argument
        // that follows "--audio" in music, then empties prev again.
        body.replace("out=; prev=\n", "out=; prev=; music=\nfor a in \"$@\"; do [ \"$prev\" = "
                                      "--audio ] && music=$a; prev=$a; done; prev=\n");
        WriteFile(f.app.filePath("jpeg2swf"), body);
        f.image("a.jpg");
        f.image("b.jpg");
        f.c.movie.music = f.img.filePath("gone.mp3");
        f.run();
        QCOMPARE(f.messages(), QStringList{Failed});
        const QString details = f.d.boxesOfKind(Box::Ok)[0].details;
        QVERIFY2(details.contains("jpeg2swf: " + f.img.filePath("gone.mp3") + ": no such file"),
                 qPrintable(details));
        // No output.swf is left after the refused music.
        QVERIFY(!QFile::exists(f.out.filePath("output.swf")));
    }

    // With the real converter: music the converter takes is in the movie, timed by it when the
    // pictures are spread over it; music that is gone or no sound fails the run in the
    // converter's words, and no movie is left.
    void musicWithTheRealConverter_data() {
        QTest::addColumn<QString>("music");
        QTest::addColumn<bool>("spread");
        QTest::addColumn<bool>("works");
        QTest::newRow("a WAV track") << "tune.wav" << false << true;
        QTest::newRow("spread over a WAV track") << "tune.wav" << true << true;
        QTest::newRow("gone") << "gone.mp3" << false << false;
        QTest::newRow("gone, spread") << "gone.mp3" << true << false;
        QTest::newRow("no sound") << "notes.mp3" << false << false;
    }
    void musicWithTheRealConverter() {
        QFETCH(QString, music);
        QFETCH(bool, spread);
        QFETCH(bool, works);
        Fixture f;
        UseRealConverter(f.app.path());
        const QString samples = BuildAppFolder() + "/Samples/";
        for (const char* name : {"a.jpg", "b.jpg"}) {
            // Both rows are copies of one sample image, so every picture decodes and only the
            // music decides the outcome.
            QVERIFY(QFile::copy(samples + "sample01.jpg", f.img.filePath(name)));
            f.list.append(f.img.filePath(name));
        }
        // Two seconds of a tone, 16-bit mono at 22050 Hz.
        QByteArray pcm;
        // 44100 samples at 22050 Hz make two seconds of a 440 Hz sine with peak 8000. Each sample
        // is stored as two little-endian bytes.
        for (int i = 0; i < 44100; ++i) {
            const qint16 v = qint16(8000 * std::sin(i * 2 * M_PI * 440 / 22050));
            pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        }
        // Encodes v in n little-endian bytes, as the WAV header fields need.
        auto le = [](quint32 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(char((v >> (8 * i)) & 0xff));
            return b;
        };
        // A 44-byte PCM header: the RIFF size is 36 plus the data size, then a 16-byte fmt chunk
        // with format 1, one channel, 22050 samples and 44100 bytes per second, 2-byte blocks and
        // 16 bits per sample, then the data chunk.
        WriteFile(f.img.filePath("tune.wav"), "RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " +
                                                  le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) +
                                                  le(44100, 4) + le(2, 2) + le(16, 2) + "data" +
                                                  le(pcm.size(), 4) + pcm);
        // A sound extension with plain text inside.
        WriteFile(f.img.filePath("notes.mp3"), "not a sound at all");
        f.c.movie.music = f.img.filePath(music);
        f.c.movie.spreadOverMusic = spread;
        // The spread rows leave the delay box empty. At one second per picture, two pictures last
        // two seconds in both kinds of row.
        f.c.text1 = spread ? "" : "1"; // spread over the music, the delay box is not read
        f.run();
        const QString output = f.out.filePath("output.swf");
        if (works) {
            QCOMPARE(f.messages(), QStringList{Done + output});
            const QByteArray swf = ReadFile(output);
            QCOMPARE(swf.left(3), QByteArray("FWS"));
            // The header: the frame rectangle, then the rate (8.8) and the number of frames.
            const int rectBits = 5 + 4 * (quint8(swf[8]) >> 3);
            const int at = 8 + (rectBits + 7) / 8;
            // The rate is 8.8 fixed point with the fraction byte first. The frame count after it
            // is a 16-bit little-endian number.
            const double rate = quint8(swf[at + 1]) + quint8(swf[at]) / 256.0;
            const int frames = quint8(swf[at + 2]) | quint8(swf[at + 3]) << 8;
            // The tags: a sound stream's head (18 or 45) is among them.
            QSet<int> tags;
            for (int i = at + 4; i + 2 <= swf.size();) {
                // Each tag header is 16 bits: the top ten bits hold the tag code, the low six the
                // length. A length of 0x3f means a 32-bit length follows. The loop stops when
                // fewer than two bytes remain.
                const int head = quint8(swf[i]) | quint8(swf[i + 1]) << 8;
                qint64 length = head & 0x3f;
                i += 2;
                if (length == 0x3f && i + 4 <= swf.size()) {
                    length = quint32(quint8(swf[i]) | quint8(swf[i + 1]) << 8 |
                                     quint8(swf[i + 2]) << 16 | quint32(quint8(swf[i + 3])) << 24);
                    i += 4;
                }
                tags << (head >> 6);
                i += int(length);
            }
            QVERIFY(tags.contains(18) || tags.contains(45));
            // Spread over two seconds of music, two pictures take a second each; else the
            // delay's second each.
            QVERIFY2(std::abs(frames / rate - 2.0) < 0.1,
                     qPrintable(QString::number(frames / rate)));
            return;
        }
        // Every failing row ends the same way: "Conversion failed.", the converter's words in the
        // details, and no movie.
        QCOMPARE(f.messages(), QStringList{Failed});
        const QString details = f.d.boxesOfKind(Box::Ok)[0].details;
        QVERIFY2(details.contains("jpeg2swf: ") && details.contains(music), qPrintable(details));
        QVERIFY(!QFile::exists(output));
    }

    void manyToOneFailures_data() {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("oldOutput");
        QTest::addColumn<QString>("detail");
        QTest::newRow("converter fails")
            << "echo 'a.jpg: not a JPEG file' >&2; exit 2" << false << "a.jpg: not a JPEG file";
        // The old movie is replaced on the user's yes, yet the converter then fails. The details
        // report "exit code 1" here.
        QTest::newRow("fails, old movie there")
            << "echo 'disk full' >&2; exit 1" << true << "exit code 1";
        // Exit 0 without an output file still counts as a failure.
        QTest::newRow("writes nothing") << "exit 0" << false << "no output file";
        QTest::newRow("converter missing") << "MISSING" << false << "not found";
        QTest::newRow("converter not executable") << "NOEXEC" << false << "could not be started";
    }
    void manyToOneFailures() {
        QFETCH(QString, behaviour);
        QFETCH(bool, oldOutput);
        QFETCH(QString, detail);
        Fixture f(behaviour);
        // MISSING and NOEXEC are first written as script text. The test then removes the script,
        // or leaves it readable by its owner only, so it cannot be started.
        if (behaviour == "MISSING")
            QFile::remove(f.app.filePath("jpeg2swf"));
        if (behaviour == "NOEXEC")
            QFile::setPermissions(f.app.filePath("jpeg2swf"), QFileDevice::ReadOwner);
        f.image("a.jpg");
        const QString output = f.out.filePath("output.swf");
        if (oldOutput) {
            WriteFile(output, "old");
            f.d.yesNoAnswers << true; // replace it
        }
        f.run();
        QCOMPARE(f.messages(), QStringList{Failed});
        const QString details = f.d.boxesOfKind(Box::Ok)[0].details;
        QVERIFY2(details.contains(detail), qPrintable(details));
        // The details name the movie that was to be made, whatever the cause.
        QVERIFY(details.contains(output));
        // A failure resets the caption, the bar value, the pointer and the busy state, as a
        // success does.
        QCOMPARE(f.c.barText, QString("Progress Bar"));
        QCOMPARE(f.c.barValue, 0.0);
        QCOMPARE(f.d.pointer(), Pointer::Default);
        QVERIFY(!f.busy.converting());
    }

    // A camera card dropped as a folder brings its sidecar files along. Many to one makes the
    // movie of every image the converter can use and names each file left out with its
    // reason; one to one converts every image, under a numbered name where two share one.
    void cameraCardWithItsSidecars_data() { BothModes("withImages", "", "nothing usable"); }
    void cameraCardWithItsSidecars() {
        QFETCH(bool, many);
        QFETCH(bool, withImages);
        Fixture f;
        UseRealConverter(f.app.path());
        const QString samples = BuildAppFolder() + "/Samples/";
        const QString card = f.img.filePath("DCIM");
        QStringList rows;
        auto add = [&](const QString& path) {
            rows << path;
            f.list.append(path);
        };
        auto image = [&](const QString& name, const QString& sample) {
            QDir().mkpath(QFileInfo(card + "/" + name).path());
            QVERIFY(QFile::copy(samples + sample, card + "/" + name));
            add(card + "/" + name);
        };
        // Only these rows put real JPEGs among the sidecars. The two share the name IMG_0001.JPG
        // in different folders.
        if (withImages)
            image("100CANON/IMG_0001.JPG", "sample01.jpg");
        add(WriteFile(card + "/100CANON/IMG_0001.XMP", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
        // The explicit length of 10 keeps the bytes after the first zero byte.
        add(WriteFile(card + "/100CANON/IMG_0001.CR2", QByteArray("II*\0\x10\0\0\0CR", 10)));
        if (withImages)
            image("101CANON/IMG_0001.JPG", "sample02.jpg");
        add(WriteFile(card + "/101CANON/notes.txt", "taken at the lake"));
        add(WriteFile(card + "/101CANON/empty.jpg", ""));
        // gone.jpg is never written, and the folder 101CANON itself is a row. With the XMP, CR2,
        // text and empty files, these make the six bad rows.
        add(card + "/101CANON/gone.jpg");
        add(card + "/101CANON");
        many ? f.c.many() : f.c.one();
        f.c.text1 = "0.5";
        f.run();
        const int bad = 6;
        const QString output = f.out.filePath("output.swf");
        QCOMPARE(f.messages().size(), 1);
        const QString details = f.d.boxes[0].details;
        QString expected = Failed;
        // With images there are 8 rows: many to one reports "6 of 8 files were left out", one to
        // one "6 of 8 files could not be converted". Without images all six rows fail and both
        // modes report Failed.
        if (withImages && many)
            expected = Done + output +
                       QString("\r\r%1 of %2 files were left out; see the details.")
                           .arg(bad)
                           .arg(rows.size());
        if (withImages && !many)
            expected = "Done.\r\rOutput SWF files are located in " + f.c.text2 +
                       QString("\r\r%1 of %2 files could not be converted; see the details.")
                           .arg(bad)
                           .arg(rows.size());
        QCOMPARE(f.messages()[0], expected);
        QCOMPARE(QFile::exists(output), withImages && many);
        QCOMPARE(QFile::exists(f.out.filePath("IMG_0001.swf")), withImages && !many);
        QCOMPARE(QFile::exists(f.out.filePath("IMG_0001 (2).swf")), withImages && !many);
        // Each file left out, by its own path, with the converter's reason after it (without
        // the path again).
        const QString heading = many ? "These files were left out of the movie:\n\n"
                                     : "These files could not be converted:\n\n";
        QVERIFY2(details.contains(heading), qPrintable(details));
        // The list runs from after the heading to the section on renamed movies. If there is none,
        // indexOf gives -1 and left keeps the whole rest.
        QString list = details.mid(details.indexOf(heading) + heading.size());
        list = list.left(list.indexOf("\n\nThese movies"));
        const QStringList entries = list.split("\n\n", Qt::SkipEmptyParts);
        QCOMPARE(entries.size(), bad);
        for (const QString& e : entries) {
            const QStringList lines = e.split('\n');
            // Each entry's first line is one of the rows and never a good .JPG. Its last line is
            // the reason, which must not repeat the path.
            QVERIFY2(lines.size() >= 2 && rows.contains(lines[0]) && !lines[0].endsWith(".JPG"),
                     qPrintable(e));
            QVERIFY2(!lines.last().isEmpty() && !lines.last().contains(lines[0]), qPrintable(e));
        }
        // Both IMG_0001.JPG rows land in one output folder. The second becomes IMG_0001 (2).swf,
        // and the details end by pairing that image with its new name.
        if (withImages && !many)
            QVERIFY2(details.endsWith("(the image, then the movie):\n\n" + card +
                                      "/101CANON/IMG_0001.JPG\n" +
                                      f.out.filePath("IMG_0001 (2).swf")),
                     qPrintable(details));
    }

    // The details name each file that failed once, by its path in the list (a backslash or a
    // control character in it as it is, not as the converter escapes it), with the reason
    // the converter gave; how the converter ended is not repeated under every file.
    void detailsNameEachFileOnceByItsPath_data() { BothModes(); }
    void detailsNameEachFileOnceByItsPath() {
        QFETCH(bool, many);
        Fixture f;
        UseRealConverter(f.app.path());
        const QString samples = BuildAppFolder() + "/Samples/";
        QFile good(samples + "sample01.jpg");
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        const QString sample = f.img.filePath("sample01.jpg");
        QVERIFY(good.copy(sample));
        f.list.append(sample);
        // Four failing rows keyed by path: half of a real JPEG under a name with a backslash, text
        // under a name with a tab, an empty file whose name holds a bell character, and a missing
        // path with a backslash. The values are words the reason must contain.
        const QMap<QString, QString> bad{
            {WriteFile(f.img.filePath("cut\\half.jpg"), bytes.left(bytes.size() / 2)),
             "JPEG data is truncated"},
            {WriteFile(f.img.filePath("tab\there.jpg"), "holiday notes"), "not a JPEG file"},
            {WriteFile(f.img.filePath(QString("bell") + QChar(7) + ".jpg"), ""), "empty file"},
            {f.img.filePath("gone\\.jpg"), "file not found"}};
        for (const QString& path : bad.keys())
            f.list.append(path);
        many ? f.c.many() : f.c.one();
        f.run();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY2(f.messages()[0].startsWith("Done."), qPrintable(f.messages()[0]));
        const QString details = f.d.boxes[0].details;
        // No "exit code" line appears. The escaped forms "\\", "\t" and "\x07" are absent too, so
        // each path is shown as the list holds it.
        QVERIFY2(!details.contains("exit code"), qPrintable(details));
        QVERIFY2(!details.contains("\\\\") && !details.contains("\\t") &&
                     !details.contains("\\x07"),
                 qPrintable(details));
        // The first block is the heading; each later block is a path followed by its reason on the
        // last line. The paths here hold no newline, so cutting at the last one separates the two.
        const QStringList entries = details.split("\n\n").mid(1);
        QCOMPARE(entries.size(), bad.size());
        for (const QString& e : entries) {
            const qsizetype cut = e.lastIndexOf('\n');
            const QString path = e.left(cut);
            QVERIFY2(bad.contains(path), qPrintable(e));
            QVERIFY2(e.mid(cut + 1).contains(bad[path]), qPrintable(e));
            // Each failing path occurs exactly once in the whole details.
            QCOMPARE(details.count(path), 1);
        }
    }

    // A converter ended by a signal is told by the signal's name, not by an exit code.
    void aKilledConverterIsNamedByItsSignal_data() { BothModes(); }
    void aKilledConverterIsNamedByItsSignal() {
        QFETCH(bool, many);
        // The script sends SIGKILL to its own shell, so it ends by a signal rather than with an
        // exit status.
        Fixture f("kill -KILL $$");
        const QString a = f.image("a.jpg");
        const QString b = f.image("b.jpg");
        many ? f.c.many() : f.c.one();
        f.run();
        QCOMPARE(f.messages(), QStringList{Failed});
        const QString details = f.d.boxes[0].details;
        const QString killed = "The converter was killed by signal 9 (SIGKILL).";
        // 137 is what a shell reports for a command killed by signal 9 (128 + 9). It must not
        // appear in the details.
        QVERIFY2(!details.contains("137"), qPrintable(details));
        if (many)
            QCOMPARE(details, f.out.filePath("output.swf") + "\n" + killed);
        else
            QCOMPARE(details, "These files could not be converted:\n\n" + a + "\n" + killed +
                                  "\n\n" + b + "\n" + killed);
    }

    // A long run with many strays: every line of the converter counts, each to its row.
    void everyFileLeftOutIsCounted() {
        // The first six arguments are "-r", the rate, "--skip-bad", "-o", the movie and "--". So n
        // counts the images and k numbers them from 1. Each .XMP argument gets "jpeg2swf: [k/n]
        // path: not a JPEG file" on standard error; then the movie is written and the script exits
        // 3.
        Fixture f("i=0; n=$(($# - 6))\n"
                  "for a; do i=$((i+1)); [ $i -gt 6 ] || continue; k=$((i-6));\n"
                  "  case \"$a\" in *.XMP) echo \"jpeg2swf: [$k/$n] $a: not a JPEG file\" >&2;;"
                  " esac; done\nWRITE\nexit 3");
        QStringList sidecars;
        // 300 JPEGs interleaved with 300 sidecars, 600 rows in all.
        for (int i = 1; i <= 300; ++i) {
            f.image(QString("DCIM/100CANON/IMG_%1.JPG").arg(i, 4, 10, QChar('0')));
            sidecars << f.image(QString("DCIM/100CANON/IMG_%1.XMP").arg(i, 4, 10, QChar('0')));
        }
        f.run();
        // Exit 3 with a movie written still counts as done. All 300 XMP lines are matched to their
        // rows, giving "300 of 600".
        QCOMPARE(f.messages(), QStringList{Done + f.out.filePath("output.swf") +
                                           "\r\r300 of 600 files were left out; see the details."});
        const QString details = f.d.boxes[0].details;
        for (const QString& s : sidecars)
            QVERIFY2(details.contains("\n\n" + s + "\nnot a JPEG file"), qPrintable(s));
    }

    void withoutSaveOptionTheRunFails() {
        Fixture f;
        f.image("a.jpg");
        // Neither save choice is set. With a missing folder the folder check still stops the run;
        // with an existing folder the run goes ahead and fails in both modes.
        f.c.option3 = f.c.option4 = false;
        f.c.text2 = "/nonexistent/";
        f.run();
        QCOMPARE(f.messages(), QStringList{NoFolder});
        f.d.clear();
        f.c.text2 = f.out.path();
        for (bool many : {true, false}) {
            many ? f.c.many() : f.c.one();
            f.run();
        }
        QCOMPARE(f.messages(), (QStringList{Failed, Failed}));
        for (const QStringList& call : f.calls())
            QCOMPARE(call.value(call.indexOf("-o") + 1, "missing"), QString());
    }

    void withoutModeNothingHappens() {
        Fixture f;
        f.image("a.jpg");
        // Neither mode is chosen: no box is shown and nothing starts.
        f.c.option1 = f.c.option2 = false;
        f.run();
        QVERIFY(f.d.boxes.isEmpty());
        VerifyNothingRan(f);
    }

    void oneToOne_data() {
        QTest::addColumn<bool>("beside");
        QTest::newRow("to folder") << false;
        QTest::newRow("beside each") << true;
    }
    void oneToOne() {
        QFETCH(bool, beside);
        Fixture f;
        const QString a = f.image("photo.one.jpg");
        const QString b = f.image("x.y/b.JPEG");
        const QString c = f.image("a.b/c"); // no extension: the name is cut at the folder's dot
        f.c.one();
        // In one to one the delay box is not read, so letters in it do not stop the run.
        f.c.text1 = "letters are not read in this mode";
        if (beside)
            f.c.beside();
        f.run();
        const QString o = f.out.path() + "/";
        const QStringList outputs =
            beside ? QStringList{f.img.filePath("photo.one.swf"), f.img.filePath("x.y/b.swf"),
                                 f.img.filePath("a.b/a.swf")}
                   : QStringList{o + "photo.one.swf", o + "b.swf", o + "a.swf"};
        // "photo.one.jpg" keeps its inner dot as photo.one.swf. "a.b/c" gives a.swf, which lands
        // in a.b when saving beside the images.
        QCOMPARE(f.calls(), (QList<QStringList>{{"-o", outputs[0], "--", a},
                                                {"-o", outputs[1], "--", b},
                                                {"-o", outputs[2], "--", c}}));
        for (const QString& out : outputs)
            QVERIFY(QFile::exists(out));
        QCOMPARE(f.messages(),
                 QStringList{beside ? "Done.\r\rOutput SWF files are located in folder of "
                                      "original files"
                                    : "Done.\r\rOutput SWF files are located in " + o});
        QCOMPARE(f.d.boxes[0].title, ApplicationTitle());
        QCOMPARE(f.d.pointerHistory,
                 (QList<Pointer>{Pointer::Wait, Pointer::Wait, Pointer::Wait, Pointer::Default}));
        // Three rows give 33.3, 66.7 and 100, then 0 when the run ends.
        QCOMPARE(f.c.valueHistory, (QList<double>{1.0 / 3 * 100, 2.0 / 3 * 100, 100, 0}));
        // Each row's name appears twice, and the caption returns at the end.
        QCOMPARE(f.c.textHistory,
                 (QStringList{"Processing: photo.one.jpg", "Processing: photo.one.jpg",
                              "Processing: b.JPEG", "Processing: b.JPEG", "Processing: c",
                              "Processing: c", "Progress Bar"}));
        // No wait between rows but the converter's own.
        QVERIFY(f.d.clock < 1001.0);
        QVERIFY(!f.busy.converting());
    }

    void oneToOneReportsEveryFailedRow_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("failing");
        QTest::newRow("middle") << QStringList{"a.jpg", "bad1.jpg", "c.jpg"}
                                << QStringList{"bad1.jpg"};
        QTest::newRow("first") << QStringList{"bad1.jpg", "b.jpg"} << QStringList{"bad1.jpg"};
        QTest::newRow("last") << QStringList{"a.jpg", "bad1.jpg"} << QStringList{"bad1.jpg"};
        QTest::newRow("two") << QStringList{"bad1.jpg", "b.jpg", "bad2.jpg"}
                             << QStringList{"bad1.jpg", "bad2.jpg"};
        QTest::newRow("none") << QStringList{"a.jpg", "b.jpg"} << QStringList{};
        QTest::newRow("all") << QStringList{"bad1.jpg", "bad2.jpg"}
                             << QStringList{"bad1.jpg", "bad2.jpg"};
    }
    void oneToOneReportsEveryFailedRow() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, failing);
        // The loop runs over all arguments only to leave the last one, the image, in $last. A name
        // containing "bad" prints "cannot read <path>" and exits 4; other names write the movie.
        Fixture f("for last; do :; done\n"
                  "case \"$last\" in *bad*) echo \"cannot read $last\" >&2; exit 4;; esac\nWRITE");
        for (const QString& n : names)
            f.image(n);
        // Old movies of the failing rows change nothing.
        for (const QString& n : failing)
            WriteFile(f.out.filePath(QString(n).replace(".jpg", ".swf")), "old");
        f.c.one();
        f.run();
        QCOMPARE(f.calls().size(), names.size());
        const QString done = "Done.\r\rOutput SWF files are located in " + f.c.text2;
        if (failing.isEmpty()) {
            QCOMPARE(f.messages(), QStringList{done});
            QCOMPARE(f.d.boxes[0].details, QString());
            return;
        }
        // The end box says "Done." while any row worked, and counts those that did not.
        QCOMPARE(f.messages(),
                 QStringList{failing.size() == names.size()
                                 ? Failed
                                 : done + QString("\r\r%1 of %2 files could not be converted; "
                                                  "see the details.")
                                              .arg(failing.size())
                                              .arg(names.size())});
        const QString details = f.d.boxes[0].details;
        QVERIFY2(details.startsWith("These files could not be converted:\n\n"),
                 qPrintable(details));
        for (const QString& n : names) {
            const QString path = f.img.filePath(n);
            // Only the failing rows' paths appear, each followed by the exit-code sentence and the
            // converter's own line.
            QCOMPARE(details.contains(path), failing.contains(n));
            if (failing.contains(n))
                QVERIFY2(details.contains(path +
                                          "\nThe converter ended with exit code 4.\n"
                                          "cannot read " +
                                          path),
                         qPrintable(details));
        }
    }

    void manyFailedRowsAreSummed() {
        Fixture f;
        // Without the converter every one of the 1003 rows fails. The details list the first 1000,
        // p0.jpg to p999.jpg, and sum up the other three in a closing line.
        QFile::remove(f.app.filePath("jpeg2swf"));
        for (int i = 0; i < 1003; ++i)
            f.image(QString("p%1.jpg").arg(i));
        f.c.one();
        f.run();
        QCOMPARE(f.messages(), QStringList{Failed});
        const QString details = f.d.boxes[0].details;
        // The newline after p999.jpg makes the check match that exact path.
        QVERIFY(details.contains(f.img.filePath("p999.jpg") + "\n"));
        QVERIFY(!details.contains(f.img.filePath("p1000.jpg")));
        QVERIFY(details.endsWith("\n\n... and 3 more files."));
    }

    // One to one never writes a movie twice in one run: a row whose movie this run has
    // already written gets the next free numbered name; what an earlier run left is replaced
    // as before, so a second run gives the same names.
    void oneToOneNeverOverwritesItsOwnResults_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("movies"); // relative to the output folder or images
        // Names are numbered per name in row order: the second IMG_0001 becomes (2), the third
        // (3).
        QTest::newRow("camera card into one folder")
            << false
            << QStringList{"DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0002.JPG",
                           "DCIM/101CANON/IMG_0001.JPG", "DCIM/101CANON/IMG_0002.JPG",
                           "DCIM/102CANON/IMG_0001.JPG"}
            << QStringList{"IMG_0001.swf", "IMG_0002.swf", "IMG_0001 (2).swf", "IMG_0002 (2).swf",
                           "IMG_0001 (3).swf"};
        QTest::newRow("case differences are one name")
            << false << QStringList{"a/IMG.jpg", "a/IMG.JPG", "b/img.jpeg"}
            << QStringList{"IMG.swf", "IMG (2).swf", "img (3).swf"};
        // x (2).swf is already taken when the row "x (2).jpg" comes, so its own name gets a
        // further suffix: "x (2) (2).swf".
        QTest::newRow("a numbered name already used")
            << false << QStringList{"a/x.jpg", "b/x.jpg", "x (2).jpg"}
            << QStringList{"x.swf", "x (2).swf", "x (2) (2).swf"};
        QTest::newRow("a repeated row")
            << false << QStringList{"a/x.jpg", "a/x.jpg"} << QStringList{"x.swf", "x (2).swf"};
        // An empty movie marks a failed row. Its converter start used x.swf but wrote nothing, so
        // the next x.jpg row still gets x.swf.
        QTest::newRow("a failed row writes nothing, so it takes no name")
            << false << QStringList{"bad/x.jpg", "a/x.jpg"} << QStringList{"", "x.swf"};
        QTest::newRow("beside: each folder its own names")
            << true << QStringList{"100CANON/IMG.JPG", "100CANON/IMG.jpg", "101CANON/IMG.JPG"}
            << QStringList{"100CANON/IMG.swf", "100CANON/IMG (2).swf", "101CANON/IMG.swf"};
    }
    void oneToOneNeverOverwritesItsOwnResults() {
        QFETCH(bool, beside);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, movies);
        // The script writes its last argument, the image path, into the movie, so each movie shows
        // which row made it. Images under a "bad" folder exit 1 instead.
        Fixture f("for last; do :; done\n"
                  "case \"$last\" in */bad/*) echo \"cannot read\" >&2; exit 1;; esac\n"
                  "printf '%s' \"$last\" > \"$out\"");
        f.c.one();
        if (beside)
            f.c.beside();
        QStringList sources;
        for (const QString& r : rows)
            sources << f.image(r);
        // text2 already ends with "/", so base + movie forms a full path in both cases.
        const QString base = beside ? f.img.path() + "/" : f.c.text2;
        // Left by an earlier run: replaced, not avoided.
        WriteFile(base + movies.last(), "old");
        // In the second pass the first pass's movies exist, yet the same names are used, since
        // only movies of the current run are avoided.
        for (int pass = 1; pass <= 2; ++pass) {
            f.d.clear();
            f.run();
            QStringList expectedCalls;
            QStringList renamed;
            for (int i = 0; i < rows.size(); ++i) {
                // A failed row's converter start still used the plain name, such as x.swf.
                const QString movie = movies[i].isEmpty()
                                          ? QFileInfo(rows[i]).completeBaseName() + ".swf"
                                          : movies[i];
                expectedCalls << base + movie;
                if (movies[i].isEmpty())
                    continue;
                // Each movie holds what its own row wrote.
                QFile m(base + movie);
                QVERIFY(m.open(QIODevice::ReadOnly));
                QCOMPARE(QString::fromUtf8(m.readAll()), sources[i]);
                // A movie whose name differs from its image's, as "IMG (2)" does for IMG.JPG, must
                // be listed under the heading in row order.
                if (QFileInfo(movie).completeBaseName() != QFileInfo(rows[i]).completeBaseName())
                    renamed << sources[i] + "\n" + base + movie;
            }
            QStringList outputs;
            // Each pass adds rows.size() calls, and mid skips the earlier pass's. value(1) is the
            // path after "-o" in one-to-one commands.
            for (const QStringList& call : f.calls().mid((pass - 1) * rows.size()))
                outputs << call.value(1);
            QCOMPARE(outputs, expectedCalls);
            QCOMPARE(f.messages().size(), 1);
            QVERIFY2(f.messages()[0].startsWith("Done.\r\rOutput SWF files are located in "),
                     qPrintable(f.messages()[0]));
            const QString details = f.d.boxes[0].details;
            if (renamed.isEmpty()) {
                QVERIFY(!details.contains("another name"));
                continue;
            }
            const QString heading = "These movies were given another name, so that no movie of "
                                    "this run replaces another (the image, then the movie):\n\n";
            QVERIFY2(details.contains(heading + renamed.join("\n\n")), qPrintable(details));
        }
    }

    void secondClickDuringARunDoesNothing_data() { BothModes(); }
    void secondClickDuringARunDoesNothing() {
        QFETCH(bool, many);
        // The sleep keeps the converter running long enough for several yields.
        Fixture f("sleep 0.05; WRITE");
        f.image("a.jpg");
        f.image("b.jpg");
        many ? f.c.many() : f.c.one();
        int clicks = 0;
        bool busyDuringRun = true;
        // Each yield clicks again. While busy, those inner runs must return without starting
        // anything; at least four yields show the clicks came throughout the run.
        f.d.onYield = [&] {
            busyDuringRun = busyDuringRun && f.busy.converting();
            ++clicks;
            f.run();
        };
        f.run();
        f.d.onYield = nullptr;
        QVERIFY(clicks >= 4);
        QVERIFY(busyDuringRun);
        // Only the outer run's converter starts count: one movie, or one per row. One box appears,
        // and the pointer history holds two Waits and a Default.
        QCOMPARE(f.calls().size(), many ? 1 : 2);
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(f.messages()[0].startsWith("Done.\r\r"));
        QCOMPARE(f.d.pointerHistory.size(), 3);
        QVERIFY(!f.busy.converting());
        // And the next click runs again.
        f.run();
        QCOMPARE(f.calls().size(), many ? 2 : 4);
    }

    void rowsAddedDuringARunAreNotConverted() {
        Fixture f;
        const QString a = f.image("a.jpg");
        const QString b = f.image("b.jpg");
        bool added = false;
        // The row is added at the first yield, after the first row's progress was computed.
        f.d.onYield = [&] {
            if (!added) {
                added = true;
                f.list.append(f.img.filePath("late.jpg"));
            }
        };
        f.run();
        f.d.onYield = nullptr;
        const QString output = f.out.filePath("output.swf");
        // The converter gets only the rows present when the run began, a and b.
        QCOMPARE(f.calls(),
                 (QList<QStringList>{{"-r", "1", "--skip-bad", "-o", output, "--", a, b}}));
        // The added row counts in the progress values computed afterwards.
        QCOMPARE(f.c.valueHistory, (QList<double>{50, 2.0 / 3 * 100, 0}));
    }

    // The converter stand-in writes a sparse movie of the size its last image's name asks for
    // ("big" 339 MB, "fair" 150 MB, "limit" exactly 100 MB, "over" one byte more), else a
    // small one.
    static QString SizedMovies() {
        // truncate gives the file its size without writing its bytes. The name is matched on the
        // last argument, the final image.
        return "for last; do :; done\n"
               "case \"$(basename \"$last\")\" in\n"
               "  big*) truncate -s 339000000 \"$out\" ;;\n"
               "  fair*) truncate -s 150000000 \"$out\" ;;\n"
               "  limit*) truncate -s 100000000 \"$out\" ;;\n"
               "  over*) truncate -s 100000001 \"$out\" ;;\n"
               "  *) WRITE ;;\n"
               "esac";
    }

    void aLargeMovieIsToldItsSize_data() {
        QTest::addColumn<bool>("many");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("megabytes"); // 0: no sentence
        QTest::newRow("many, 339 MB") << true << QStringList{"b.jpg", "big.jpg"} << 339;
        // Exactly 100000000 bytes gives no sentence, and 100000001 gives "100 MB". The sentence
        // appears only above 10^8 bytes, and sizes are counted in millions of bytes.
        QTest::newRow("many, 100 MB") << true << QStringList{"b.jpg", "limit.jpg"} << 0;
        QTest::newRow("many, a byte over") << true << QStringList{"b.jpg", "over.jpg"} << 100;
        QTest::newRow("many, small") << true << QStringList{"a.jpg", "b.jpg"} << 0;
        // One to one names only its largest movie: 339 rather than 150.
        QTest::newRow("one, the largest named")
            << false << QStringList{"a.jpg", "fair.jpg", "big.jpg", "b.jpg"} << 339;
        QTest::newRow("one, 150 MB") << false << QStringList{"fair.jpg", "a.jpg"} << 150;
        QTest::newRow("one, none over") << false << QStringList{"limit.jpg", "a.jpg"} << 0;
    }
    void aLargeMovieIsToldItsSize() {
        QFETCH(bool, many);
        QFETCH(QStringList, names);
        QFETCH(int, megabytes);
        Fixture f(SizedMovies());
        for (const QString& n : names)
            f.image(n);
        many ? f.c.many() : f.c.one();
        f.run();
        QString text = many ? Done + f.out.filePath("output.swf")
                            : "Done.\r\rOutput SWF files are located in " + f.out.path() + "/";
        if (megabytes > 0)
            text += QString("\r\rThe movie is %1 MB; \"Movie Options...\" can make it smaller.")
                        .arg(megabytes);
        QCOMPARE(f.messages(), QStringList{text});
    }

    void theSizeComesBeforeWhatWasLeftOut() {
        // The extra line and exit 3 follow the sized movie. The size sentence must come before the
        // left-out count.
        Fixture f(SizedMovies() + "\necho \"jpeg2swf: [1/2] a.jpg: not a JPEG file\" >&2; exit 3");
        f.image("a.jpg");
        f.image("big.jpg");
        f.run();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY2(f.messages()[0].startsWith(Done + f.out.filePath("output.swf") +
                                            "\r\rThe movie is 339 MB; \"Movie Options...\" can "
                                            "make it smaller.\r\r1 of 2 files were left out"),
                 qPrintable(f.messages()[0]));
    }

    void theResultBoxLeadsToTheMovie_data() {
        QTest::addColumn<bool>("many");
        QTest::addColumn<bool>("offerPlay");
        QTest::addColumn<int>("pressed"); // -1: OK, as Enter and Escape give it
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("choice");
        // "&Play Movie" appears only in many to one with offerPlay set. The pressed value indexes
        // these buttons.
        const QStringList both{"&Play Movie", "&Open Folder"};
        const QStringList folder{"&Open Folder"};
        QTest::newRow("many, OK") << true << true << -1 << both << int(ResultChoice::Ok);
        QTest::newRow("many, play") << true << true << 0 << both << int(ResultChoice::PlayMovie);
        QTest::newRow("many, folder") << true << true << 1 << both << int(ResultChoice::OpenFolder);
        QTest::newRow("many, no player, OK")
            << true << false << -1 << folder << int(ResultChoice::Ok);
        QTest::newRow("many, no player, folder")
            << true << false << 0 << folder << int(ResultChoice::OpenFolder);
        QTest::newRow("one, OK") << false << true << -1 << folder << int(ResultChoice::Ok);
        QTest::newRow("one, folder")
            << false << true << 0 << folder << int(ResultChoice::OpenFolder);
    }
    void theResultBoxLeadsToTheMovie() {
        QFETCH(bool, many);
        QFETCH(bool, offerPlay);
        QFETCH(int, pressed);
        QFETCH(QStringList, buttons);
        QFETCH(int, choice);
        Fixture f;
        f.image("a b.jpg");
        f.image("Ünïcode ы.jpg");
        many ? f.c.many() : f.c.one();
        f.offerPlay = offerPlay;
        // The queued index picks a button; -1 picks the default OK.
        f.d.buttonAnswers << pressed;
        f.run();
        QCOMPARE(f.d.boxes.size(), 1);
        QVERIFY(f.d.boxes[0].text.startsWith("Done.\r\r"));
        QCOMPARE(f.d.boxes[0].buttons, buttons);
        QCOMPARE(int(f.result.choice), choice);
        const QStringList movies =
            many ? QStringList{f.out.filePath("output.swf")}
                 : QStringList{f.out.filePath("a b.swf"), f.out.filePath("Ünïcode ы.swf")};
        // result.movie is set only in many to one, to the one movie made.
        QCOMPARE(f.result.movie, many ? movies[0] : QString());
        // Open Folder passes this run's movies to the desktop. Play Movie opens nothing here and
        // only comes back as result.choice.
        QCOMPARE(f.d.shownInFolder, choice == int(ResultChoice::OpenFolder)
                                        ? QList<QStringList>{movies}
                                        : QList<QStringList>{});
        QVERIFY(f.d.opened.isEmpty());
    }

    void openFolderShowsTheMoviesOfOneFolder() {
        // Beside their images, one to one writes in several folders; the first one is shown.
        Fixture f;
        f.image("trip/a.jpg");
        f.image("home/b.jpg");
        f.image("trip/c.jpg");
        f.c.one();
        f.c.beside();
        // Index 0 is "&Open Folder", the only button one to one offers.
        f.d.buttonAnswers << 0;
        f.run();
        // Only trip's movies are shown, in row order. home/b.swf is left out, as its folder
        // differs from the first row's.
        QCOMPARE(f.d.shownInFolder, (QList<QStringList>{{f.img.filePath("trip/a.swf"),
                                                         f.img.filePath("trip/c.swf")}}));
    }

    void aFailedRunOffersNoButtons_data() { BothModes(); }
    void aFailedRunOffersNoButtons() {
        QFETCH(bool, many);
        Fixture f("exit 1");
        f.image("a.jpg");
        many ? f.c.many() : f.c.one();
        f.offerPlay = true;
        // A press is queued, but the failure box has no buttons. The choice stays Ok and no folder
        // is shown.
        f.d.buttonAnswers << 0;
        f.run();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(f.messages()[0].startsWith(Failed));
        QVERIFY(f.d.boxes[0].buttons.isEmpty());
        QCOMPARE(int(f.result.choice), int(ResultChoice::Ok));
        QVERIFY(f.d.shownInFolder.isEmpty());
    }
};

// Runs the tests without a graphical application object.
QTEST_GUILESS_MAIN(TestConversionRun)
#include "tst_conversionrun.moc"
