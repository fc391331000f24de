// The converter's command line (text and argument vector), the rate text and the output
// paths, in the backslash form (drive letters, network folders) and in this platform's form.
#include "convert/ConverterCommand.h"
#include "convert/ToolRunner.h"
#include "platform/AppInfo.h"

#include "TestEnv.h"

#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vm;

// MovieOptions has to be a declared metatype so that QTest::addColumn and QFETCH can carry it
// through the data-driven rows below.
Q_DECLARE_METATYPE(vm::MovieOptions)

namespace {
// The stage of a movie from its frame rectangle (the bytes after the header's first eight).
QSize StageSize(const QByteArray& rect) {
    // Bits are counted from the most significant bit of rect[0], so bit 0 is the top bit of the
    // first byte and bit 8 the top bit of the second.
    int bit = 0;
    // Reads the next n bits as an unsigned number, most significant bit first, and moves the
    // shared cursor past them; for example n = 5 over the top bits 01110 gives 14.
    auto bits = [&](int n) {
        qint64 v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = (v << 1) | ((quint8(rect[bit / 8]) >> (7 - bit % 8)) & 1);
        return v;
    };
    // The first five bits give the width of each of the four fields that follow.
    const int n = int(bits(5));
    auto field = [&] {
        const qint64 v = bits(n);
        // Sign-extends an n-bit two's-complement field: with n = 4, v = 15 is at least 8, so it
        // becomes 15 - 16 = -1; a value below 2^(n-1) stays as it is.
        return v >= (qint64(1) << (n - 1)) ? v - (qint64(1) << n) : v;
    };
    const qint64 x0 = field(), x1 = field(), y0 = field(), y1 = field();
    // The fields are in twips, twenty to a pixel, so x1 = 6400 with x0 = 0 gives a width of 320.
    return QSize(int((x1 - x0) / 20), int((y1 - y0) / 20));
}
} // namespace

class TestConverterCommand : public QObject {
    Q_OBJECT
private slots:
    void manyToOneCommandLine() {
        const QChar bs('\\');
        // toFolder is set, so the many-to-one output is output.swf inside the given folder; the
        // folder's trailing backslash is not doubled.
        const QString output = ManyToOneOutputPath(true, false, "C:\\Out\\", "C:\\Img\\a.jpg", bs);
        QCOMPARE(output, QString("C:\\Out\\output.swf"));
        // RateText(0.5) is the "0.5" passed after -r, one image every two seconds.
        const ConverterCommand c = ManyToOneCommand("C:\\Tools\\jpeg2swf.exe", RateText(1.0 / 2),
                                                    {"C:\\Img\\a.jpg", "C:\\Img\\b.jpg"}, output);
        // The text form lists the quoted inputs before -o, separated by two blanks, and has no
        // "--", while the argument vector below puts -o first and the inputs after "--".
        QCOMPARE(c.commandLine,
                 QString("\"C:\\Tools\\jpeg2swf.exe\" -r 0.5 --skip-bad \"C:\\Img\\a.jpg\" "
                         "\"C:\\Img\\b.jpg\"  -o \"C:\\Out\\output.swf\""));
        QCOMPARE(c.program, QString("C:\\Tools\\jpeg2swf.exe"));
        // The argument vector has no quoting: each path is a whole element, and the inputs come
        // last, after "--".
        QCOMPARE(c.arguments, (QStringList{"-r", "0.5", "--skip-bad", "-o", "C:\\Out\\output.swf",
                                           "--", "C:\\Img\\a.jpg", "C:\\Img\\b.jpg"}));
    }

    void oneToOneCommandLine() {
        const QChar bs('\\');
        const QString row = "C:\\Img\\photo.one.jpg";
        // Only the last extension is dropped, so a name with two dots keeps its first one.
        QCOMPARE(OneToOneBaseName(row, bs), QString("photo.one"));
        // With toFolder false and beside true the folder argument is not used; the output sits
        // beside the input, with .swf in place of .jpg.
        const QString output = OneToOneOutputPath(false, true, "ignored", row, {}, bs);
        QCOMPARE(output, QString("C:\\Img\\photo.one.swf"));
        const ConverterCommand c = OneToOneCommand("C:\\Tools\\jpeg2swf.exe", row, output);
        QCOMPARE(c.commandLine, QString("\"C:\\Tools\\jpeg2swf.exe\" \"C:\\Img\\photo.one.jpg\" -o "
                                        "\"C:\\Img\\photo.one.swf\""));
        // One to one passes no rate and no --skip-bad, only the output and the single input.
        QCOMPARE(c.arguments, (QStringList{"-o", output, "--", row}));
    }

    void nativeFormAndArgumentsStayWhole() {
        // Blanks, quotes and shell characters stay inside their own argument.
        const QString odd = "/p/my \"best\" $(rm -rf ~) shot.jpg";
        // ConverterPath() builds its result from the application folder set here; the folder is
        // cleared again at once so that later slots see the default.
        SetApplicationFolder("/opt/vm");
        const ConverterCommand c = OneToOneCommand(ConverterPath(), odd, "/out/x.swf");
        SetApplicationFolder({});
        // On this platform the converter's program is the bare name jpeg2swf in the application
        // folder, with no extension.
        QCOMPARE(c.program, QString("/opt/vm/jpeg2swf"));
        // The path with blanks, quotes and $( ) is one element of the vector, so a process started
        // from program and arguments gets it whole without any shell.
        QCOMPARE(c.arguments, (QStringList{"-o", "/out/x.swf", "--", odd}));
        // The text form puts the path between quotes exactly as it stands, inner quotes included;
        // the runs below start the program with the argument vector, never with this text.
        QCOMPARE(c.commandLine, QString("\"/opt/vm/jpeg2swf\" \"%1\" -o \"/out/x.swf\"").arg(odd));
    }

    void pathsThatLookLikeOptionsStayInputs() {
        // A listed file named like an option is still an input: the inputs follow "--".
        const ConverterCommand one = OneToOneCommand("/opt/vm/jpeg2swf", "-z.jpg", "/out/-z.swf");
        // The output path that begins with "-" follows -o as its value, and the input that begins
        // with "-" comes after "--".
        QCOMPARE(one.arguments, (QStringList{"-o", "/out/-z.swf", "--", "-z.jpg"}));
        const ConverterCommand many =
            ManyToOneCommand("/opt/vm/jpeg2swf", "1", {"--help", "-o"}, "/out/output.swf");
        QCOMPARE(many.arguments, (QStringList{"-r", "1", "--skip-bad", "-o", "/out/output.swf",
                                              "--", "--help", "-o"}));
        // In the text form each input is quoted, so "-o" as an input still shows apart from the
        // real -o before the output.
        QCOMPARE(many.commandLine,
                 QString("\"/opt/vm/jpeg2swf\" -r 1 --skip-bad \"--help\" \"-o\"  -o "
                         "\"/out/output.swf\""));
    }

    // The movie's options become the converter's, each one only where it differs from the
    // plain movie; one to one takes the stage, fit and background alone.
    void movieOptionsBecomeTheConvertersOptions_data() {
        QTest::addColumn<MovieOptions>("movie");
        QTest::addColumn<QStringList>("many");
        QTest::addColumn<QStringList>("one");
        // Builds a default MovieOptions with one change applied, so each row differs from the
        // plain movie in only the fields it names.
        auto with = [](const std::function<void(MovieOptions&)>& change) {
            MovieOptions o;
            change(o);
            return o;
        };
        // The default options add no arguments at all to either form.
        QTest::newRow("plain") << MovieOptions{} << QStringList{} << QStringList{};
        QTest::newRow("size") << with([](auto& o) {
            o.size = {1920, 1080};
        }) << QStringList{"-W", "1920", "-H", "1080"}
                              << QStringList{"-W", "1920", "-H", "1080"};
        // Fit and stage size are shared by both forms, so the same arguments are expected for many
        // to one and for one to one.
        QTest::newRow("contain") << with([](auto& o) { o.fit = MovieFit::Contain; })
                                 << QStringList{"--fit", "contain"}
                                 << QStringList{"--fit", "contain"};
        QTest::newRow("cover on black") << with([](auto& o) {
            o.fit = MovieFit::Cover;
            // The background is written as six hex digits with no leading mark: black gives
            // 000000.
            o.background = Qt::black;
        }) << QStringList{"--fit", "cover", "-b", "000000"}
                                        << QStringList{"--fit", "cover", "-b", "000000"};
        // A colour equal to the plain movie's background adds no -b, even when it is set
        // explicitly.
        QTest::newRow("white given again")
            << with([](auto& o) { o.background = QColor("#ffffff"); }) << QStringList{}
            << QStringList{};
        // Crossfade, music, end and advance options appear only for many to one; the one-to-one
        // column stays empty.
        QTest::newRow("crossfade") << with([](auto& o) { o.crossfadeSeconds = 0.25; })
                                   << QStringList{"--crossfade", "0.25"} << QStringList{};
        // The music path, leading "-" and blank included, is the single element after --audio.
        QTest::newRow("music") << with([](auto& o) { o.music = "/m/-my song.mp3"; })
                               << QStringList{"--audio", "/m/-my song.mp3"} << QStringList{};
        QTest::newRow("spread over music") << with([](auto& o) {
            o.music = "/m/a.mp3";
            o.spreadOverMusic = true;
        }) << QStringList{"--audio", "/m/a.mp3", "--spread-over-audio"}
                                           << QStringList{};
        // Spreading over music without a music file produces no arguments.
        QTest::newRow("spread over no music")
            << with([](auto& o) { o.spreadOverMusic = true; }) << QStringList{} << QStringList{};
        QTest::newRow("stop") << with([](auto& o) { o.atEnd = MovieEnd::Stop; })
                              << QStringList{"--end", "stop"} << QStringList{};
        QTest::newRow("click") << with([](auto& o) { o.advance = MovieAdvance::Click; })
                               << QStringList{"--advance", "click"} << QStringList{};
        QTest::newRow("both") << with([](auto& o) { o.advance = MovieAdvance::Both; })
                              << QStringList{"--advance", "both"} << QStringList{};
    }
    // Each row checks the option list on its own, then its place inside the full argument vector
    // of both commands.
    void movieOptionsBecomeTheConvertersOptions() {
        QFETCH(MovieOptions, movie);
        QFETCH(QStringList, many);
        QFETCH(QStringList, one);
        QCOMPARE(MovieArguments(movie, true), many);
        QCOMPARE(MovieArguments(movie, false), one);
        // When DelayFromMusic holds, no rate is passed and the -r pair is left out of the expected
        // vector.
        const QString rate = DelayFromMusic(movie) ? QString() : QString("0.5");
        const ConverterCommand m = ManyToOneCommand("/opt/vm/jpeg2swf", rate,
                                                    {"/p/a.jpg", "-b.jpg"}, "/o/output.swf", movie);
        QStringList expected;
        if (!rate.isEmpty())
            expected << "-r" << rate;
        // Expected order for many to one: optional -r rate, --skip-bad, the movie's options, -o
        // and the output, "--", and then the inputs.
        expected << "--skip-bad" << many << "-o"
                 << "/o/output.swf"
                 << "--"
                 << "/p/a.jpg"
                 << "-b.jpg";
        QCOMPARE(m.arguments, expected);
        const ConverterCommand o =
            OneToOneCommand("/opt/vm/jpeg2swf", "-b.jpg", "/o/-b.swf", movie);
        // One to one puts its options first, then -o, the output, "--" and the single input.
        QCOMPARE(o.arguments, QStringList() << one << "-o"
                                            << "/o/-b.swf"
                                            << "--"
                                            << "-b.jpg");
        // The text names the same request, the music's path between quotes.
        if (movie == MovieOptions{}) {
            // With plain options the text forms match the earlier hand-written examples exactly.
            QCOMPARE(m.commandLine, QString("\"/opt/vm/jpeg2swf\" -r 0.5 --skip-bad \"/p/a.jpg\" "
                                            "\"-b.jpg\"  -o \"/o/output.swf\""));
            QCOMPARE(o.commandLine, QString("\"/opt/vm/jpeg2swf\" \"-b.jpg\" -o \"/o/-b.swf\""));
        }
        // The text form quotes the music path after --audio, so a path with blanks or a leading
        // "-" reads as one value.
        if (!movie.music.isEmpty())
            QVERIFY2(m.commandLine.contains(" --audio \"" + movie.music + "\" "),
                     qPrintable(m.commandLine));
        // " -r " appears in the text exactly when a rate was given.
        QCOMPARE(m.commandLine.contains(" -r "), !rate.isEmpty());
    }

    // Every option as the window composes it is one the converter takes.
    void theConverterTakesTheComposedOptions_data() {
        QTest::addColumn<MovieOptions>("movie");
        // Every option except music is set away from its default, so the converter has to accept
        // the whole composed list at once.
        MovieOptions all;
        all.size = {320, 200};
        all.fit = MovieFit::Cover;
        all.background = QColor(0x20, 0x40, 0x60);
        all.crossfadeSeconds = 0.3;
        all.atEnd = MovieEnd::Stop;
        all.advance = MovieAdvance::Both;
        QTest::newRow("all but music") << all;
        MovieOptions contain;
        contain.size = {64, 64};
        contain.fit = MovieFit::Contain;
        contain.advance = MovieAdvance::Click;
        // A second set exercises contain and click advance, which the first set does not use.
        QTest::newRow("contain, click") << contain;
    }
    void theConverterTakesTheComposedOptions() {
        QFETCH(MovieOptions, movie);
        // The temporary folder and every file written into it are removed when the slot returns.
        QTemporaryDir dir;
        QStringList inputs;
        for (const char* name : {"a.jpg", "b.jpg"}) {
            // Two small JPEGs, one red and one blue, serve as real inputs for the converter found
            // by test::Jpeg2SwfPath().
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(name[0] == 'a' ? Qt::red : Qt::blue);
            QVERIFY(image.save(dir.filePath(name), "JPEG"));
            inputs << dir.filePath(name);
        }
        const ConverterCommand many =
            ManyToOneCommand(test::Jpeg2SwfPath(), "1", inputs, dir.filePath("many.swf"), movie);
        const ConverterCommand one =
            OneToOneCommand(test::Jpeg2SwfPath(), inputs[0], dir.filePath("one.swf"), movie);
        for (const ConverterCommand& c : {many, one}) {
            QProcess p;
            // The program is started from the argument vector with a 30-second limit; on a
            // non-zero exit the converter's standard error becomes the failure message.
            p.start(c.program, c.arguments);
            QVERIFY(p.waitForFinished(30000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
        // The stage the movie has: the size chosen.
        for (const QString name : {"many.swf", "one.swf"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Seventeen bytes cover the 3-byte signature, the version byte, the 4-byte length and
            // the start of the frame rectangle.
            const QByteArray head = f.read(17);
            // "FWS" is the signature of an uncompressed SWF file.
            QCOMPARE(head.left(3), QByteArray("FWS"));
            // The rectangle after the first eight bytes gives the stage in pixels; it has to equal
            // the chosen size, 320x200 or 64x64.
            QCOMPARE(StageSize(head.mid(8)), movie.size);
        }
    }

    void numberedOutputPaths() {
        // The number goes in parentheses before the last extension of the file name, after a
        // blank.
        QCOMPARE(NumberedOutputPath("/out/IMG_0001.swf", 2), QString("/out/IMG_0001 (2).swf"));
        // Dots in folder names are ignored: only the file name's last dot decides where the number
        // goes.
        QCOMPARE(NumberedOutputPath("/out/a.b/x.y.swf", 13), QString("/out/a.b/x.y (13).swf"));
        // A name that is only ".swf" has an empty base, so the result starts with the blank before
        // the number.
        QCOMPARE(NumberedOutputPath("C:\\Out\\.swf", 3), QString("C:\\Out\\ (3).swf"));
    }

    // The lines of the inputs left out are taken by their place among the inputs, counted from
    // 0 (the line's [i/n] is place i - 1); the path in them is cut from the reason only where
    // it is the input as given.
    void leftOutInputsAreReadByTheirPlace() {
        // The inputs include a path that appears twice (places 1 and 4), a path containing ": "
        // and a path containing a newline.
        const QStringList inputs{"/c/DCIM/100CANON/IMG_0001.JPG", "/c/DCIM/100CANON/IMG_0001.XMP",
                                 "/c/a: b.txt", "/c/new\nline.jpg",
                                 "/c/DCIM/100CANON/IMG_0001.XMP"};
        // Converter places count from 1, so [2/5] maps to index 1. The reason is what follows the
        // known input path and ": ", which is why "/c/a: b.txt" does not split at its first colon.
        // The CRLF line loses its \r. A second line for a place already read, and the empty line,
        // appear nowhere in the report.
        const QString err =
            "jpeg2swf: [2/5] /c/DCIM/100CANON/IMG_0001.XMP: not a JPEG file\n"
            "jpeg2swf: [3/5] /c/a: b.txt: not a JPEG file\r\n"
            "jpeg2swf: [4/5] /c/new\\nline.jpg: cannot open: No such file or directory\n"
            "jpeg2swf: [5/5] /c/DCIM/100CANON/IMG_0001.XMP: not a JPEG file\n"
            "jpeg2swf: [5/5] twice: told once\n"
            "jpeg2swf: [6/5] /x: out of range\n"
            "jpeg2swf: [1/4] /x: another count\n"
            "jpeg2swf: [0/5] /x: no place\n"
            "\n"
            "jpeg2swf: a line of its own\n";
        // Lines with an out-of-range place, a count different from the inputs' size, or place 0
        // are not matched to an input and are kept word for word in otherLines.
        const LeftOutReport r = ReadLeftOutInputs(err, inputs);
        QCOMPARE(r.inputs.size(), 4);
        const QList<int> places{r.inputs[0].index, r.inputs[1].index, r.inputs[2].index,
                                r.inputs[3].index};
        // Place 5 maps to index 4 even though the same path also sits at index 1.
        QCOMPARE(places, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(r.inputs[0].reason, QString("not a JPEG file"));
        QCOMPARE(r.inputs[1].reason, QString("not a JPEG file"));
        // The path as the converter escapes it is cut off too.
        QCOMPARE(r.inputs[2].reason, QString("cannot open: No such file or directory"));
        QCOMPARE(
            r.otherLines,
            (QStringList{"jpeg2swf: [6/5] /x: out of range", "jpeg2swf: [1/4] /x: another count",
                         "jpeg2swf: [0/5] /x: no place", "jpeg2swf: a line of its own"}));
        // An empty error text gives an empty report.
        QVERIFY(ReadLeftOutInputs({}, inputs).inputs.isEmpty());
    }

    // The converter's escapes: a backslash and control characters; every other character
    // (letters of any script) as it stands. Unescaping gives the text back.
    void converterEscapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "/photos/IMG_0001.JPG"
                               << "/photos/IMG_0001.JPG";
        QTest::newRow("backslash") << "/c/a\\b.jpg"
                                   << "/c/a\\\\b.jpg";
        QTest::newRow("line breaks and tab") << "a\nb\rc\td"
                                             << "a\\nb\\rc\\td";
        // Other control characters, DEL included, become \x with two lower-case hex digits:
        // QChar(1) gives \x01.
        QTest::newRow("other control characters")
            << QString("x") + QChar(1) + QChar(0x1f) + QChar(0x7f) << "x\\x01\\x1f\\x7f";
        // Letters outside ASCII are not escaped.
        QTest::newRow("letters of other scripts") << "/фото/写真 1.jpg"
                                                  << "/фото/写真 1.jpg";
        // Text that already looks like an escape has its backslashes doubled, so unescaping
        // returns it unchanged.
        QTest::newRow("escape-like text") << "a\\x41\\n"
                                          << "a\\\\x41\\\\n";
    }
    void converterEscapes() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        // The two directions are checked against each other, so every row has to make a full round
        // trip.
        QCOMPARE(ConverterEscaped(text), escaped);
        QCOMPARE(ConverterUnescaped(escaped), text);
    }

    // What the converter would never have written stays as it is.
    void unescapingLeavesOtherBackslashes_data() {
        QTest::addColumn<QString>("text");
        // \U is not an escape the converter writes, so the backslash is kept.
        QTest::newRow("unknown escape") << "C:\\Users\\x.jpg";
        // \x41 stands for a printable character, which the converter writes as itself, so this
        // sequence is left as it is.
        QTest::newRow("printable hex") << "a\\x41b";
        // A single hex digit is not a complete \x escape.
        QTest::newRow("short hex") << "a\\x4";
        // Upper-case hex digits are left alone, since the converter writes its hex in lower case.
        QTest::newRow("upper-case hex") << "a\\x1F";
        // A lone backslash at the end has nothing after it to escape.
        QTest::newRow("trailing backslash") << "a\\";
    }
    void unescapingLeavesOtherBackslashes() {
        QFETCH(QString, text);
        QCOMPARE(ConverterUnescaped(text), text);
    }

    void rateText_data() {
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("text");
        // The rate is 1/delay written with at most fifteen significant digits, trailing zeros
        // dropped and no exponent: a 3-second delay gives 0.333333333333333 and 0.001 gives 1000.
        QTest::newRow("1") << 1.0 << "1";
        QTest::newRow("2") << 2.0 << "0.5";
        QTest::newRow("3") << 3.0 << "0.333333333333333";
        QTest::newRow("0.5") << 0.5 << "2";
        QTest::newRow("0.25") << 0.25 << "4";
        QTest::newRow("4") << 4.0 << "0.25";
        QTest::newRow("5") << 5.0 << "0.2";
        QTest::newRow("0.3") << 0.3 << "3.33333333333333";
        QTest::newRow("0.001") << 0.001 << "1000";
    }
    void rateText() {
        QFETCH(double, delay);
        QFETCH(QString, text);
        QCOMPARE(RateText(1.0 / delay), text);
        // The converter reads it: the point stays a point in a comma locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(RateText(1.0 / delay), text);
        // The default locale is set back to C so that later slots are not affected.
        QLocale::setDefault(QLocale::c());
    }

    // The run's own check of a delay agrees with the converter, which times the movie:
    // exactly the delays it refuses are refused, gaps between fitting frame counts included.
    void movieTimingAgreesWithTheConverter_data() {
        QTest::addColumn<double>("delay");
        QTest::addColumn<int>("images");
        QTest::addColumn<bool>("carried");
        // A delay of 1e-9 seconds would ask for a rate of 1e9, which is refused.
        QTest::newRow("1e-9 s") << 1e-9 << 1 << false;
        QTest::newRow("below the shortest") << 0.0038 << 2 << false;
        // The shortest carried delay, checked below as 256/(65535 x 1.005), is about 0.0038869 s,
        // so 0.0038 falls below it and 0.0039 is above it.
        QTest::newRow("the shortest, rounded up") << 0.0039 << 2 << true;
        QTest::newRow("a second, three images") << 1.0 << 3 << true;
        QTest::newRow("eleven hours") << 40960.0 << 1 << true;
        QTest::newRow("47 days, one image") << 4.1e6 << 1 << true;
        // For one image the longest carried delay is about 4116582 s, so 4.1e6 is carried and
        // 4.2e6 is not.
        QTest::newRow("48 days, one image") << 4.2e6 << 1 << false;
        QTest::newRow("100 images, the longest said") << 20582.0 << 100 << true;
        QTest::newRow("100 images, just past it") << 20583.0 << 100 << false;
        // For 1000 images the carried delays are not one unbroken run: 42.5 and 60 are carried
        // while 51.493 is refused.
        QTest::newRow("1000 images, past a gap") << 42.5 << 1000 << true;
        QTest::newRow("100 images, between frame counts") << 20859.437 << 100 << false;
        QTest::newRow("100 images, too long") << 50000.0 << 100 << false;
        QTest::newRow("1000 images, between frame counts") << 51.493 << 1000 << false;
        QTest::newRow("1000 images, a minute fits") << 60.0 << 1000 << true;
    }
    void movieTimingAgreesWithTheConverter() {
        QFETCH(double, delay);
        QFETCH(int, images);
        QFETCH(bool, carried);
        // The check runs on the rate text read back as a number, so any rounding in the
        // fifteen-digit text is part of what is compared with the converter.
        const QString rate = RateText(1.0 / delay);
        QCOMPARE(MovieCarriesRate(rate.toDouble(), images), carried);
        QTemporaryDir dir;
        const QString image = dir.filePath("tiny.jpg");
        QImage pixels(8, 8, QImage::Format_RGB32);
        pixels.fill(Qt::darkGreen);
        QVERIFY(pixels.save(image, "JPG"));
        // The arguments are built by hand, with no --skip-bad, and the same tiny JPEG is repeated
        // once for each image.
        QStringList args{"-r", rate, "-o", dir.filePath("out.swf"), "--"};
        for (int i = 0; i < images; ++i)
            args << image;
        QProcess converter;
        converter.start(test::Jpeg2SwfPath(), args);
        QVERIFY(converter.waitForFinished(60000));
        const QString said = QString::fromUtf8(converter.readAllStandardError());
        // The converter has to exit with 0 exactly when MovieCarriesRate says the rate is carried;
        // when it refuses, its message has to mention the rate.
        QVERIFY2((converter.exitCode() == 0) == carried, qPrintable(said));
        if (!carried)
            QVERIFY2(said.contains("rate"), qPrintable(said));
    }

    // Every delay of the range the run names is one the movie carries; just outside it at
    // either end none is.
    void carriedDelaysAreCarriedThroughout_data() {
        QTest::addColumn<int>("images");
        QTest::addColumn<double>("longest"); // whole seconds, or tenths below ten
        // The expected longest delay is the range's end cut to whole seconds at ten or more and to
        // tenths below ten, so 1000 images give 42 and 16000 give 2.5.
        QTest::newRow("1") << 1 << 4116582.0;
        QTest::newRow("2") << 2 << 2058291.0;
        QTest::newRow("3") << 3 << 1372108.0;
        QTest::newRow("7") << 7 << 587899.0;
        QTest::newRow("80") << 80 << 51457.0;
        QTest::newRow("81, a gap before the last frame count") << 81 << 25471.0;
        QTest::newRow("100") << 100 << 20582.0;
        QTest::newRow("160") << 160 << 257.0;
        QTest::newRow("1000") << 1000 << 42.0;
        QTest::newRow("15999") << 15999 << 2.5;
        QTest::newRow("16000") << 16000 << 2.5;
    }
    void carriedDelaysAreCarriedThroughout() {
        QFETCH(int, images);
        QFETCH(double, longest);
        // CarriedDelays gives a range for 1 to 16000 images and nothing for 16001.
        const std::optional<DelayRange> range = CarriedDelays(images);
        QVERIFY(range);
        // The shortest end does not depend on the image count.
        QVERIFY(std::fabs(range->shortest - 256.0 / (65535.0 * 1.005)) < 1e-12);
        const double whole =
            longest >= 10 ? std::floor(range->longest) : std::floor(range->longest * 10) / 10;
        QCOMPARE(whole, longest);
        auto carries = [&](double delay) {
            return MovieCarriesRate(RateText(1.0 / delay).toDouble(), images);
        };
        // Inside the ends, where the rate's last digit decides, every delay is carried.
        const double shortest = range->shortest * (1 + 1e-9);
        const double last = range->longest * (1 - 1e-9);
        const int steps = 4000;
        for (int i = 0; i <= steps; ++i) {
            // The 4001 delays are spaced evenly on a log scale between the two ends; i = 2000
            // gives their geometric mean.
            const double delay = shortest * std::pow(last / shortest, double(i) / steps);
            QVERIFY2(carries(delay), qPrintable(QString::number(delay, 'g', 17)));
        }
        // The range is as long as it can be: the delay just past either end is refused.
        QVERIFY(!carries(range->shortest * (1 - 1e-9)));
        QVERIFY(!carries(range->longest * (1 + 1e-9)));
        QVERIFY(!CarriedDelays(16001));
        // 16001 images are refused even at one image per second.
        QVERIFY(!MovieCarriesRate(1.0, 16001));
    }

    void outputPaths_data() {
        QTest::addColumn<bool>("toFolder");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("many");
        QTest::addColumn<QString>("one");
        QTest::newRow("folder with backslash") << true << false << "C:\\Out\\"
                                               << "C:\\Img\\a.jpg"
                                               << "C:\\Out\\output.swf"
                                               << "C:\\Out\\a.swf";
        QTest::newRow("folder without") << true << false << "C:\\Out"
                                        << "C:\\Img\\a.jpg"
                                        << "C:\\Out\\output.swf"
                                        << "C:\\Out\\a.swf";
        QTest::newRow("beside") << false << true << "C:\\Out\\"
                                << "C:\\Img\\a.b.jpeg"
                                << "C:\\Img\\output.swf"
                                << "C:\\Img\\a.b.swf";
        // A dot in a folder name is not treated as the start of an extension.
        QTest::newRow("dot in folder, no extension") << false << true << ""
                                                     << "C:\\a.b\\c"
                                                     << "C:\\a.b\\output.swf"
                                                     << "C:\\a.b\\a.swf";
        QTest::newRow("drive root") << true << false << "C:\\"
                                    << "C:\\a.jpg"
                                    << "C:\\output.swf"
                                    << "C:\\a.swf";
        QTest::newRow("network folder") << true << false << "\\\\srv\\share\\"
                                        << "C:\\a.jpg"
                                        << "\\\\srv\\share\\output.swf"
                                        << "\\\\srv\\share\\a.swf";
        // With neither toFolder nor beside, many to one gives an empty path and one to one returns
        // the previous path it was passed.
        QTest::newRow("neither") << false << false << "C:\\Out\\"
                                 << "C:\\a.jpg"
                                 << ""
                                 << "PREVIOUS";
    }
    void outputPaths() {
        QFETCH(bool, toFolder);
        QFETCH(bool, beside);
        QFETCH(QString, folder);
        QFETCH(QString, row);
        QFETCH(QString, many);
        QFETCH(QString, one);
        const QChar bs('\\');
        // The explicit separator argument makes these rows give the same results on every
        // platform.
        QCOMPARE(ManyToOneOutputPath(toFolder, beside, folder, row, bs), many);
        QCOMPARE(OneToOneOutputPath(toFolder, beside, folder, row, "PREVIOUS", bs), one);
        // The same in this platform's form ("/" has no network prefix).
        if (folder.startsWith("\\\\"))
            return;
        auto native = [](QString s) { return s.replace('\\', '/'); };
        // The call without a separator uses "/"; only the many-to-one path is compared in this
        // form.
        QCOMPARE(ManyToOneOutputPath(toFolder, beside, native(folder), native(row)), native(many));
    }

    void roundsHalvesToEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Halves go to the nearest even whole number: 0.5 gives 0, 1.5 and 2.5 both give 2, and
        // 62.5 gives 62.
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        // Values that are not halves round as usual: 1.25 gives 1.
        QTest::newRow("1.25") << 1.25 << 1.0;
        QTest::newRow("33.333") << 100.0 / 3 << 33.0;
        QTest::newRow("62.5") << 62.5 << 62.0;
        QTest::newRow("73") << 73.0 << 73.0;
    }
    void roundsHalvesToEven() {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }
};

// Runs every private slot, with its _data rows, under a core application that opens no windows.
QTEST_GUILESS_MAIN(TestConverterCommand)
#include "tst_convertercommand.moc"
