// The delay box's text read as seconds, in every locale the user may have.
#include "convert/DelayEntry.h"

#include <QTest>

using namespace vm;

// Covers ReadDelay, which turns the typed delay into seconds, and DelayRefusal, which gives the
// message shown for it, against several locales.
class TestDelayEntry : public QObject {
    Q_OBJECT
private slots:
    void readDelay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // -1: no number
        QTest::newRow("2") << "2" << 2.0;
        QTest::newRow("blanks") << " 0.5 " << 0.5;
        // Exponent forms are accepted, with e or E.
        QTest::newRow("exponent") << "1e-1" << 0.1;
        QTest::newRow("comma") << "0,5" << 0.5;
        // A leading comma or a trailing point still reads as a decimal number.
        QTest::newRow("comma first") << ",25" << 0.25;
        QTest::newRow("point last") << "5." << 5.0;
        QTest::newRow("comma with exponent") << "2,5E-1" << 0.25;
        // A single comma counts as the decimal point even when it looks like a thousands
        // separator, so "1,000" is 1.
        QTest::newRow("one comma is the decimal point") << "1,000" << 1.0;
        // Negative numbers and zero are still read as numbers; refusing them is left to
        // DelayRefusal.
        QTest::newRow("negative") << "-2.5" << -2.5;
        QTest::newRow("negative comma") << "-0,25" << -0.25;
        QTest::newRow("zero") << "0" << 0.0;
        // The largest finite values are accepted; 1e999 overflows, and since the result would not
        // be finite it is rejected like inf and nan.
        QTest::newRow("huge") << "1e300" << 1e300;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("blanks only") << " \t " << -1.0;
        QTest::newRow("letters") << "2s" << -1.0;
        QTest::newRow("abc") << "abc" << -1.0;
        QTest::newRow("number, then letters") << "5abc" << -1.0;
        QTest::newRow("two decimal points") << "0.5.5" << -1.0;
        QTest::newRow("infinite") << "inf" << -1.0;
        QTest::newRow("not a number") << "nan" << -1.0;
        QTest::newRow("too large") << "1e999" << -1.0;
    }
    void readDelay() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // A plain number reads the same whatever the user's locale.
        for (const QLocale& locale :
             {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
              QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
              QLocale(QLocale::Arabic, QLocale::Egypt)}) {
            // The same expected value has to come back under all five locales, including German
            // and French with their comma decimal mark.
            const std::optional<double> d = ReadDelay(text, locale);
            // value_or(-1) turns "no number" into -1, the marker used by the rows.
            QVERIFY2(d.value_or(-1) == value, qPrintable(locale.name()));
        }
    }

    // What the box lets pass is exactly what the run reads as a number.
    void numericEntries_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        auto row = [](const char* loc, const char* text, bool ok) {
            // Row names combine the locale and the text, such as "en_US [1]".
            QTest::addRow("%s [%s]", loc, text) << QString(loc) << QString::fromUtf8(text) << ok;
        };
        // One "." or "," is the decimal point in every locale: 0,5 and 0.5 are both half a
        // second, in the box as in the run.
        for (const char* t : {"1", "2.5", " 2.5 ", "-3", "+4", "0", "1,000.5", "1e3", "1.5E-2",
                              ".5", "\t7\t", "1,5", "0,5", "1e-9"})
            row("en_US", t, true);
        // A German-style grouped number, a blank after the minus sign, and a hex prefix are not
        // numbers in en_US.
        for (const char* t : {"", "   ", "abc", "2.5s", "5abc", "inf", "nan", "2..5", "- 3", "0x10",
                              "1.5.3", "e", "1.000,5"})
            row("en_US", t, false);
        // In de_DE both "1.000,5" and a plain "2.5" pass.
        for (const char* t : {"2,5", "1.000,5", "-0,5", "1e3", ",5", " 3 ", "2.5", "0.5", "1.5E-2"})
            row("de_DE", t, true);
        for (const char* t : {"", "abc", "2,5 s", "NaN", "0,5,5"})
            row("de_DE", t, false);
    }
    void numericEntries() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        // Only whether a number comes back is checked; localeForms checks the values.
        QCOMPARE(ReadDelay(text, QLocale(locale)).has_value(), numeric);
    }

    // Forms with digit groups are read by the locale's own rules.
    void localeForms_data() {
        // Each locale reads only its own grouping: the other locale's form of 1000.5 gives no
        // number.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // -1: no number
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("en 1,000.5") << en << "1,000.5" << 1000.5;
        QTest::newRow("de 1.000,5") << de << "1.000,5" << 1000.5;
        QTest::newRow("en 1.000,5") << en << "1.000,5" << -1.0;
        QTest::newRow("de 1,000.5") << de << "1,000.5" << -1.0;
        QTest::newRow("de 0,5,5") << de << "0,5,5" << -1.0;
    }
    void localeForms() {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(ReadDelay(text, locale).value_or(-1), value);
    }

    // The run's first word on the delay: what it needs, then the limits of a movie of that
    // many images, its figures in the user's locale. Nothing to say about a delay it can use.
    void delayRefusal_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("images");
        QTest::addColumn<QString>("refusal");
        const QLocale c = QLocale::c();
        const QLocale fr(QLocale::French, QLocale::France);
        // Every "too short" or "too long" message ends with the allowed range, set off by two \r
        // breaks.
        const QString range = "\r\rPlease enter a delay from %1 to %2 seconds.";
        QTest::newRow("nothing typed")
            << c << "" << 3
            << "Please enter the delay between images in seconds, such as 1 or 0.5.";
        QTest::newRow("a unit") << c << "2 s" << 3
                                << "The delay between images, \"2 s\", is not a number of "
                                   "seconds. Please enter a delay such as 1 or 0.5.";
        // Zero gets its own message, whatever the locale.
        QTest::newRow("zero") << fr << "0,0" << 3
                              << "You must enter a delay greater than zero otherwise there will "
                                 "no time to \"see\" the results.";
        // An empty QString means there is nothing to say because the delay can be used.
        QTest::newRow("half a second") << fr << "0,5" << 3 << QString();
        QTest::newRow("two seconds for the most images") << c << "2" << 16000 << QString();
        // The typed text is repeated as it was typed, and the limits are formatted in the locale:
        // about 0.0038869 rounds up to 0,0039, and 4116582 / 4 is 1029145.5, given as 1029145.
        QTest::newRow("too short, French") << fr << "0,002" << 4
                                           << "A delay of 0,002 seconds is too short for a movie." +
                                                  range.arg("0,0039", "1029145");
        QTest::newRow("too long, one image")
            << c << "9e6" << 1
            << "A delay of 9e6 seconds is too long for a movie of one image." +
                   range.arg("0.0039", "4116582");
        // More than 16000 images gets the image-count message, whatever the delay.
        QTest::newRow("too many images") << c << "1" << 20000
                                         << "A movie can show at most 16000 images, and the list "
                                            "holds 20000.\r\rPlease convert them in parts of "
                                            "16000 images or fewer.";
    }
    void delayRefusal() {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(int, images);
        QFETCH(QString, refusal);
        // The refusal is given both the raw text, which it quotes, and the value ReadDelay got
        // from it.
        QCOMPARE(DelayRefusal(typed, ReadDelay(typed, locale), images, locale), refusal);
    }
};

// Runs the slots under a core application, with no windows.
QTEST_GUILESS_MAIN(TestDelayEntry)
#include "tst_delayentry.moc"
