// The files the application folder holds beside the programs: the sample images, the hand
// cursor and the drag icon, as the build copies them there.

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <cstdlib>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing copy compares
// unequal to a present source.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Reads the little-endian 16-bit value at byte offset at; the callers first check that the file is
// longer than 22 bytes.
int U16(const QByteArray& b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

// Every check reads from app_, the folder BuildAppFolder returns when the test object is
// constructed.
class TestResources : public QObject {
    Q_OBJECT
    QString app_ = vm::test::BuildAppFolder();

private slots:
    // One row per file: the cursor, the icon and each file in the source's resources/Samples,
    // prefixed so the same name resolves under resources/ and the application folder.
    void copiesAreCurrent_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("HAND-M.CUR") << QStringLiteral("HAND-M.CUR");
        QTest::newRow("drag.ico") << QStringLiteral("drag.ico");
        const QStringList samples =
            QDir(vm::test::SourceFolder() + QStringLiteral("/resources/Samples"))
                .entryList(QDir::Files);
        for (const QString& s : samples)
            QTest::newRow(qPrintable(s)) << QStringLiteral("Samples/") + s;
    }
    void copiesAreCurrent() {
        QFETCH(QString, name);
        const QByteArray source =
            ReadAll(vm::test::SourceFolder() + QStringLiteral("/resources/") + name);
        // Without this check, a source and a copy that were both missing would read as two empty
        // arrays and compare equal.
        QVERIFY(!source.isEmpty());
        QCOMPARE(ReadAll(app_ + QLatin1Char('/') + name), source);
    }

    // A Windows cursor file of one 32x32 hand whose hotspot is the tip of its finger.
    void handCursorIsARealCursorWithItsHotspotAtTheFingertip() {
        const QString path = app_ + QStringLiteral("/HAND-M.CUR");
        const QByteArray b = ReadAll(path);
        QVERIFY(b.size() > 22);
        // The 6-byte header holds reserved 0, type 2 for a cursor and an image count of 1; the
        // first 16-byte directory entry follows, its bytes 6 and 7 giving width and height.
        QCOMPARE(U16(b, 0), 0);
        QCOMPARE(U16(b, 2), 2); // cursor
        QCOMPARE(U16(b, 4), 1);
        QCOMPARE(int(uchar(b[6])), 32);
        QCOMPARE(int(uchar(b[7])), 32);
        // In a cursor's directory entry, the fields at offsets 10 and 12 carry the hotspot x and
        // y.
        const QPoint hotspot(U16(b, 10), U16(b, 12));

        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
        // An opaque hotspot means the click point lies on the hand itself.
        QCOMPARE(qAlpha(image.pixel(hotspot)), 255);
        // Nothing of the hand lies above the fingertip, and the corners are clear.
        for (int y = 0; y < hotspot.y(); ++y)
            for (int x = 0; x < 32; ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        QCOMPARE(qAlpha(image.pixel(31, 31)), 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void dragIconIsARealIcon() {
        const QString path = app_ + QStringLiteral("/drag.ico");
        const QByteArray b = ReadAll(path);
        QVERIFY(b.size() > 22);
        // Type 1 marks an icon in the same header layout the cursor check reads.
        QCOMPARE(U16(b, 2), 1); // icon
        QImageReader reader(path);
        QVERIFY(reader.imageCount() >= 1);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(16, 16)), 255);
    }

    // A handful of small baseline JPEG frames (a movie can carry nothing else), each
    // different from the one before, so a conversion shows something move.
    void samplesAreSmallBaselineJpegFramesThatMove() {
        const QDir samples(app_ + QStringLiteral("/Samples"));
        const QStringList names = samples.entryList(QDir::Files, QDir::Name);
        // Listed by name, so each frame is compared with the one that precedes it in that order.
        QVERIFY(names.size() >= 5);
        QImage previous;
        for (const QString& name : names) {
            QVERIFY(
                QRegularExpression(QStringLiteral("^sample\\d\\d\\.jpg$")).match(name).hasMatch());
            const QByteArray bytes = ReadAll(samples.filePath(name));
            QVERIFY2(bytes.size() > 5000 && bytes.size() < 100000, qPrintable(name));
            // FF D8 opens every JPEG; FF C0 marks a baseline frame and FF C2 a progressive one.
            QVERIFY(bytes.startsWith("\xFF\xD8"));
            QVERIFY2(bytes.contains("\xFF\xC0") && !bytes.contains("\xFF\xC2"), qPrintable(name));
            QImageReader reader(samples.filePath(name));
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            // Converting to RGB32 lets pixel() and qGray read every frame the same way.
            const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(image.size(), QSize(640, 480));
            if (!previous.isNull()) {
                qint64 difference = 0;
                // Every fourth pixel across and down gives 160 x 120 samples; the mean grey change
                // must reach 3, so a total of 57600 just passes.
                for (int y = 0; y < 480; y += 4)
                    for (int x = 0; x < 640; x += 4)
                        difference +=
                            std::abs(qGray(image.pixel(x, y)) - qGray(previous.pixel(x, y)));
                QVERIFY2(difference / (160 * 120) >= 3, qPrintable(name));
            }
            previous = image;
        }
    }
};

// The checks only read files and decode images, so no GUI application is started.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
