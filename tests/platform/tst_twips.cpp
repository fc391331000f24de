#include "platform/Twips.h"

#include <QTest>

using namespace vm;

class TestTwips : public QObject {
    Q_OBJECT
private slots:
    void twipsBecomePixelsAtTheScreensDpi_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("120 at 96") << 120 << 96.0 << 8;
        QTest::newRow("7800 at 96") << 7800 << 96.0 << 520;
        QTest::newRow("7800 at 144") << 7800 << 144.0 << 780;
        QTest::newRow("405 at 120") << 405 << 120.0 << 34;
        QTest::newRow("7000 at 96") << 7000 << 96.0 << 467;
    }
    void twipsBecomePixelsAtTheScreensDpi() {
        QFETCH(int, twips);
        QFETCH(double, dpi);
        QFETCH(int, pixels);
        QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    }
};

QTEST_APPLESS_MAIN(TestTwips)
#include "tst_twips.moc"
