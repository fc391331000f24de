// Frame timing and the command line of jpeg2swf.
#include "CommandLine.h"
#include "Failure.h"
#include "FrameTiming.h"

#include <QTest>

#include <cmath>

using namespace j2s;

// Checks how jpeg2swf turns images per second into an 8.8 frame rate and a number of frames per
// image, and how it reads its command line. Each timing from ComputeFrameTiming is checked against
// an independent brute-force search: RelativeError recomputes the shown time per image, and
// AnyRateFits tries every 16-bit rate to prove no smaller frame count would do. Refused timings
// must throw Failure, and refused command lines UsageFailure. Registering std::vector<std::string>
// lets the command-line rows carry argument lists as a data column.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// Shown seconds per image against the wanted 1/rate, computed here independently.
double RelativeError(double rate, uint32_t frames, uint32_t rate88) {
    // rate88 / 256 is frames per second, so frames at that rate give the seconds each image shows:
    // 35 frames at rate88 9 show 35 * 256 / 9 = 995.56 s.
    const double shown = frames / (rate88 / 256.0);
    // Scaling the gap by rate makes it relative to the wanted 1/rate: for rate 1e-3, 4.44 s short
    // of 1000 s gives 0.00444.
    return std::fabs(shown - 1.0 / rate) * rate;
}

// True when some 8.8 frame rate shows one image in `frames` frames within 0.5 %.
bool AnyRateFits(double rate, uint32_t frames) {
    // Each nonzero 16-bit rate88 is tried, 65535 calls per frame count, so checking minimality
    // costs more the more frames a row needs.
    for (uint32_t k = 1; k <= 65535; ++k)
        if (RelativeError(rate, frames, k) <= kMaxTimingError)
            return true;
    return false;
}

} // namespace

class TestTiming : public QObject {
    Q_OBJECT
private slots:
    void fewestFramesWithinHalfAPercent_data() {
        QTest::addColumn<double>("rate");
        // Rows with 0 pin no exact answer but still pass every rule check.
        QTest::addColumn<int>("expectRate88"); // 0: only check the rules
        QTest::addColumn<int>("expectFrames");
        QTest::newRow("1 per second") << 1.0 << 256 << 1;
        QTest::newRow("0.5") << 0.5 << 128 << 1;
        QTest::newRow("4") << 4.0 << 1024 << 1;
        QTest::newRow("100") << 100.0 << 25600 << 1;
        // One frame fits: rate88 85 shows 256 / 85 = 3.012 s against 3.000 s, about 0.39 % off.
        QTest::newRow("1/3 as typed") << 0.333333333333333 << 85 << 1;
        QTest::newRow("1e-3 (1000 s)") << 1e-3 << 9 << 35;
        // Even rate88 1 shows only 256 s a frame, so an hour needs several: 14 frames give 3584 s,
        // 0.44 % short of 3600.
        QTest::newRow("1/3600 (an hour)") << 1.0 / 3600 << 1 << 14;
        QTest::newRow("1/60") << 1.0 / 60 << 0 << 0;
        QTest::newRow("1/7") << 1.0 / 7 << 0 << 0;
        QTest::newRow("0.3") << 0.3 << 0 << 0;
        QTest::newRow("2.5") << 2.5 << 0 << 0;
        QTest::newRow("29.97") << 29.97 << 0 << 0;
        // 255 * 256 = 65280 still fits 16 bits, so one frame per image suffices.
        QTest::newRow("255") << 255.0 << 65280 << 1;
        QTest::newRow("0.0123") << 0.0123 << 0 << 0;
        QTest::newRow("1/1234.5") << 1.0 / 1234.5 << 0 << 0;
    }
    void fewestFramesWithinHalfAPercent() {
        QFETCH(double, rate);
        QFETCH(int, expectRate88);
        QFETCH(int, expectFrames);
        FrameTiming t;
        QVERIFY_THROWS_NO_EXCEPTION(t = ComputeFrameTiming(rate, 3));
        QVERIFY(t.rate88 != 0);
        QVERIFY(t.framesPerImage >= 1);
        QCOMPARE(t.frameCount, 3 * t.framesPerImage);
        QVERIFY(RelativeError(rate, t.framesPerImage, t.rate88) <= kMaxTimingError);
        // relativeError must equal the independently computed error, not merely stay under the
        // bound.
        QVERIFY(std::fabs(t.relativeError - RelativeError(rate, t.framesPerImage, t.rate88)) <
                1e-12);
        // No smaller number of frames per image would do.
        for (uint32_t n = 1; n < t.framesPerImage; ++n)
            QVERIFY2(!AnyRateFits(rate, n), qPrintable(QString("%1 frames fit too").arg(n)));
        // Where given, the exact rate88 also pins which rate is chosen among those fitting the
        // fewest frames.
        if (expectRate88) {
            QCOMPARE(int(t.rate88), expectRate88);
            QCOMPARE(int(t.framesPerImage), expectFrames);
        }
    }

    // Steps by a factor of 1.0173, about 750 rates from one an hour to 100 a second; a Failure
    // fails the test naming the rate.
    void everyRateInTheRangeFits() {
        // Logarithmic sweep from one image an hour to 100 a second.
        for (double rate = 1.0 / 3600; rate <= 100.0; rate *= 1.0173) {
            FrameTiming t;
            try {
                t = ComputeFrameTiming(rate, 1);
            } catch (const Failure& f) {
                QFAIL(qPrintable(QString::number(rate) + ": " + f.what()));
            }
            // Checked against the literal 0.005, not kMaxTimingError.
            QVERIFY(RelativeError(rate, t.framesPerImage, t.rate88) <= 0.005);
        }
    }

    void refusals_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("images");
        // At 1e-3 each image takes 35 frames, so 500 images need 17500; with the next row and
        // sixteenThousandFramesAreAllowed this brackets the total between 16000 allowed and 16001
        // refused.
        QTest::newRow("17500 frames") << 1e-3 << 500;
        QTest::newRow("16001 images") << 1.0 << 16001;
        // 5e6 s per image is about 19531 frames even at rate88 1.
        QTest::newRow("58 days per image") << 1.0 / 5e6 << 1;
        // 300 * 256 = 76800 exceeds 65535, and one frame per image is already the fewest.
        QTest::newRow("too fast") << 300.0 << 2;
        QTest::newRow("zero") << 0.0 << 2;
        QTest::newRow("negative") << -1.0 << 2;
        QTest::newRow("not a number") << std::nan("") << 2;
        QTest::newRow("infinite") << HUGE_VAL << 2;
    }
    void refusals() {
        QFETCH(double, rate);
        QFETCH(int, images);
        try {
            // Any Failure with a nonempty message counts; a returned timing fails the row.
            ComputeFrameTiming(rate, uint32_t(images));
            QFAIL("a timing was computed");
        } catch (const Failure& f) {
            QVERIFY(!std::string(f.what()).empty());
        }
    }

    void sixteenThousandFramesAreAllowed() {
        FrameTiming t;
        QVERIFY_THROWS_NO_EXCEPTION(t = ComputeFrameTiming(1.0, 16000));
        QCOMPARE(t.frameCount, 16000U);
    }

    // With a crossfade the frame rate is 12 or more, the time per image as precise as without.
    void crossfadeTiming_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("fade");
        QTest::addColumn<int>("fadeFrames");
        // Two seconds per image; the counts are what 12 frames a second give, 0.5 s as 6 frames
        // and 1 s as 12, and a 5 s fade, longer than half the image, stays at 12.
        QTest::newRow("2 s, 0.5 s") << 0.5 << 0.5 << 6;
        QTest::newRow("2 s, 1 s") << 0.5 << 1.0 << 12;
        QTest::newRow("2 s, longer than half") << 0.5 << 5.0 << 12;
        // A fade much shorter than a frame still takes one frame.
        QTest::newRow("4 a second, a short fade") << 4.0 << 0.01 << 1;
        QTest::newRow("1/3 s each") << 3.0 << 0.1 << 1;
        // At 30 images a second, as with no fade, no fade frames are expected.
        QTest::newRow("30 a second") << 30.0 << 0.01 << 0;
        QTest::newRow("none") << 0.5 << 0.0 << 0;
    }
    void crossfadeTiming() {
        QFETCH(double, rate);
        QFETCH(double, fade);
        QFETCH(int, fadeFrames);
        FrameTiming t;
        // kFadeMinRate88 raises the lowest allowed rate88; the error bound and the frame count
        // rule stay the same.
        QVERIFY_THROWS_NO_EXCEPTION(t = ComputeFrameTiming(rate, 3, kFadeMinRate88));
        QVERIFY(t.rate88 >= kFadeMinRate88);
        QVERIFY(t.relativeError <= kMaxTimingError);
        QCOMPARE(t.frameCount, 3 * t.framesPerImage);
        QCOMPARE(int(CrossfadeFrames(t, fade)), fadeFrames);
        // Without a minimum the timing is the fewest frames, as always.
        QCOMPARE(ComputeFrameTiming(rate, 3, 1).framesPerImage,
                 ComputeFrameTiming(rate, 3).framesPerImage);
    }

    void singleFrame() {
        const FrameTiming t = SingleFrameTiming();
        QCOMPARE(t.frameCount, 1U);
        QVERIFY(t.rate88 != 0);
    }

    void rateText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // NaN: refused
        const double no = std::nan("");
        QTest::newRow("1") << "1" << 1.0;
        QTest::newRow("0.5") << "0.5" << 0.5;
        QTest::newRow("1/3") << "0.333333333333333" << 0.333333333333333;
        QTest::newRow("exponent") << "1e-3" << 1e-3;
        QTest::newRow("leading point") << ".25" << 0.25;
        QTest::newRow("plus") << "+2" << 2.0;
        // Refused: a comma decimal, empty or padded text, trailing characters, inf, nan and
        // negatives; accepted above: a leading point, a plus sign and an exponent.
        QTest::newRow("comma") << "1,5" << no;
        QTest::newRow("empty") << "" << no;
        QTest::newRow("word") << "abc" << no;
        QTest::newRow("trailing") << "2x" << no;
        QTest::newRow("inf") << "inf" << no;
        QTest::newRow("nan") << "nan" << no;
        QTest::newRow("space") << " 1" << no;
        QTest::newRow("negative") << "-1" << no;
    }
    void rateText() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // A refused text gives an empty optional, not an exception.
        const auto r = ParseRate(text.toStdString());
        if (std::isnan(value)) {
            QVERIFY(!r.has_value());
        } else {
            QVERIFY(r.has_value());
            QCOMPARE(*r, value);
        }
    }

    void commandLine_data() {
        QTest::addColumn<std::vector<std::string>>("args");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QString>("output");
        using V = std::vector<std::string>;
        // The list starts after the program name; options may come anywhere among the file names.
        QTest::newRow("many to one")
            << V{"-r", "0.5", "a.jpg", "b.jpg", "-o", "out.swf"} << true << 2 << "out.swf";
        QTest::newRow("one to one") << V{"a.jpg", "-o", "a.swf"} << true << 1 << "a.swf";
        QTest::newRow("options anywhere")
            << V{"a.jpg", "-o", "m.swf", "b.jpg", "-r", "1", "-z", "-v"} << true << 2 << "m.swf";
        // After -- both -o.jpg and -r are input names, so two inputs without a rate are refused;
        // the next row adds -r 1 first.
        QTest::newRow("-- ends options")
            << V{"-o", "m.swf", "--", "-o.jpg", "-r"} << false << 2 << "m.swf";
        QTest::newRow("-- with a rate")
            << V{"-r", "1", "-o", "m.swf", "--", "-o.jpg", "-r"} << true << 2 << "m.swf";
        // Without --, a name starting with a dash is not taken as an input, and the line is
        // refused.
        QTest::newRow("dash file without --") << V{"-o.jpg", "-o", "m.swf"} << false << 0 << "";
        QTest::newRow("no output") << V{"a.jpg"} << false << 0 << "";
        QTest::newRow("no input") << V{"-o", "a.swf"} << false << 0 << "";
        // More than one input needs -r, unless --advance click, as rows below show.
        QTest::newRow("two inputs, no rate")
            << V{"a.jpg", "b.jpg", "-o", "m.swf"} << false << 0 << "";
        QTest::newRow("rate missing value") << V{"a.jpg", "-o", "m.swf", "-r"} << false << 0 << "";
        QTest::newRow("output twice")
            << V{"a.jpg", "-o", "m.swf", "-o", "n.swf"} << false << 0 << "";
        QTest::newRow("bad quality") << V{"a.jpg", "-o", "m.swf", "-q", "101"} << false << 0 << "";
        QTest::newRow("bad width") << V{"a.jpg", "-o", "m.swf", "-W", "0"} << false << 0 << "";
        QTest::newRow("bad colour")
            << V{"a.jpg", "-o", "m.swf", "-b", "12345G"} << false << 0 << "";
        QTest::newRow("unknown option") << V{"a.jpg", "-o", "m.swf", "-x"} << false << 0 << "";
        QTest::newRow("--end stop")
            << V{"a.jpg", "-o", "m.swf", "--end", "stop"} << true << 1 << "m.swf";
        // --end stop agrees with --no-loop; --end loop contradicts it and is refused whichever
        // comes first.
        QTest::newRow("--end stop with --no-loop")
            << V{"--no-loop", "a.jpg", "-o", "m.swf", "--end", "stop"} << true << 1 << "m.swf";
        QTest::newRow("--end loop with --no-loop")
            << V{"--end", "loop", "a.jpg", "-o", "m.swf", "--no-loop"} << false << 0 << "";
        QTest::newRow("--end twice")
            << V{"--end", "loop", "a.jpg", "-o", "m.swf", "--end", "loop"} << false << 0 << "";
        QTest::newRow("click needs no rate")
            << V{"--advance", "click", "a.jpg", "b.jpg", "-o", "m.swf"} << true << 2 << "m.swf";
        QTest::newRow("both needs a rate")
            << V{"--advance", "both", "a.jpg", "b.jpg", "-o", "m.swf"} << false << 0 << "";
        QTest::newRow("--end wrong")
            << V{"a.jpg", "-o", "m.swf", "--end", "Stop"} << false << 0 << "";
        QTest::newRow("--end without a value")
            << V{"a.jpg", "-o", "m.swf", "--end"} << false << 0 << "";
    }
    void commandLine() {
        QFETCH(std::vector<std::string>, args);
        QFETCH(bool, ok);
        QFETCH(int, inputs);
        QFETCH(QString, output);
        Options options;
        bool refused = false;
        // Only UsageFailure counts as refused; any other exception fails the test.
        try {
            options = ParseCommandLine(args);
        } catch (const UsageFailure&) {
            refused = true;
        }
        QCOMPARE(!refused, ok);
        if (ok) {
            QCOMPARE(int(options.inputs.size()), inputs);
            QCOMPARE(QString::fromStdString(options.output), output);
        }
    }

    void optionValues() {
        Options o;
        QVERIFY_THROWS_NO_EXCEPTION(
            o = ParseCommandLine({"-W", "800", "-H", "600", "-b", "#102030", "-q", "80",
                                  "--no-loop", "-z", "a.jpg", "-o", "a.swf"}));
        QCOMPARE(o.stageWidth, 800U);
        QCOMPARE(o.stageHeight, 600U);
        // #102030 becomes 0x102030; the default is white.
        QCOMPARE(o.background, 0x102030U);
        QCOMPARE(o.quality, 80);
        QVERIFY(!o.loop);
        QVERIFY(o.compress);
        QCOMPARE(ParseCommandLine({"a.jpg", "-o", "a.swf"}).background, 0xFFFFFFU);
        QVERIFY(ParseCommandLine({"a.jpg", "-o", "a.swf"}).loop);
        QVERIFY(ParseCommandLine({"--end", "loop", "a.jpg", "-o", "a.swf"}).loop);
        // --end stop turns looping off as --no-loop does; looping is on otherwise.
        QVERIFY(!ParseCommandLine({"--end", "stop", "a.jpg", "-o", "a.swf"}).loop);
        QCOMPARE(ParseCommandLine({"a.jpg", "-o", "a.swf"}).fit, Fit::Shrink);
        QCOMPARE(ParseCommandLine({"--fit", "contain", "a.jpg", "-o", "a.swf"}).fit, Fit::Contain);
        QCOMPARE(ParseCommandLine({"--fit", "cover", "a.jpg", "-o", "a.swf"}).fit, Fit::Cover);
        QCOMPARE(ParseCommandLine({"--fit", "shrink", "a.jpg", "-o", "a.swf"}).fit, Fit::Shrink);
        // --help is reported even with an unknown option after it, and neither --help nor
        // --version needs input or output.
        QVERIFY(ParseCommandLine({"--help", "-x"}).help);
        QVERIFY(ParseCommandLine({"--version"}).version);
    }
};

QTEST_GUILESS_MAIN(TestTiming)
#include "tst_unit_timing.moc"
