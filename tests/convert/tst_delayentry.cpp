// The delay box's text read as seconds, in every locale the user may have.
#include "convert/DelayEntry.h"

#include <QTest>

using namespace vm;

class TestDelayEntry : public QObject {
    Q_OBJECT
private slots:
    void readDelay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value"); // -1: no number
        QTest::newRow("2") << "2" << 2.0;
        QTest::newRow("blanks") << " 0.5 " << 0.5;
        QTest::newRow("exponent") << "1e-1" << 0.1;
        QTest::newRow("comma") << "0,5" << 0.5;
        QTest::newRow("comma first") << ",25" << 0.25;
        QTest::newRow("point last") << "5." << 5.0;
        QTest::newRow("comma with exponent") << "2,5E-1" << 0.25;
        QTest::newRow("one comma is the decimal point") << "1,000" << 1.0;
        QTest::newRow("negative") << "-2.5" << -2.5;
        QTest::newRow("negative comma") << "-0,25" << -0.25;
        QTest::newRow("zero") << "0" << 0.0;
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
            const std::optional<double> d = ReadDelay(text, locale);
            QVERIFY2(d.value_or(-1) == value, qPrintable(locale.name()));
        }
    }

    // What the box lets pass is exactly what the run reads as a number.
    void numericEntries_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        auto row = [](const char* loc, const char* text, bool ok) {
            QTest::addRow("%s [%s]", loc, text) << QString(loc) << QString::fromUtf8(text) << ok;
        };
        // One "." or "," is the decimal point in every locale: 0,5 and 0.5 are both half a
        // second, in the box as in the run.
        for (const char* t : {"1", "2.5", " 2.5 ", "-3", "+4", "0", "1,000.5", "1e3", "1.5E-2",
                              ".5", "\t7\t", "1,5", "0,5", "1e-9"})
            row("en_US", t, true);
        for (const char* t : {"", "   ", "abc", "2.5s", "5abc", "inf", "nan", "2..5", "- 3", "0x10",
                              "1.5.3", "e", "1.000,5"})
            row("en_US", t, false);
        for (const char* t : {"2,5", "1.000,5", "-0,5", "1e3", ",5", " 3 ", "2.5", "0.5", "1.5E-2"})
            row("de_DE", t, true);
        for (const char* t : {"", "abc", "2,5 s", "NaN", "0,5,5"})
            row("de_DE", t, false);
    }
    void numericEntries() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(ReadDelay(text, QLocale(locale)).has_value(), numeric);
    }

    // Forms with digit groups are read by the locale's own rules.
    void localeForms_data() {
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
};

QTEST_GUILESS_MAIN(TestDelayEntry)
#include "tst_delayentry.moc"
