#pragma once
// JPEG files with a small EXIF block (date taken, orientation), written for tests and
// benchmarks.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace vm::test {

// The JPEG encoding of image with an EXIF block after the start marker. dateTaken is the
// DateTimeOriginal text ("YYYY:MM:DD HH:MM:SS"; left out when empty), orientation the EXIF
// orientation 1..8 (left out when 0).
// The same for a JPEG already encoded: the block goes in after its start marker.
inline QByteArray InsertExif(const QByteArray& jpeg, const QByteArray& dateTaken,
                             int orientation = 0) {
    // A little-endian TIFF block: IFD0 (orientation, pointer to the EXIF IFD), EXIF IFD
    // (DateTimeOriginal), then the date text.
    QByteArray tiff;
    auto u16 = [&](int v) {
        tiff.append(char(v & 0xff));
        tiff.append(char((v >> 8) & 0xff));
    };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            tiff.append(char((v >> (8 * i)) & 0xff));
    };
    const bool hasDate = !dateTaken.isEmpty();
    const int ifd0Count = (orientation ? 1 : 0) + (hasDate ? 1 : 0);
    const quint32 ifd0At = 8;
    const quint32 exifAt = ifd0At + 2 + 12 * quint32(ifd0Count) + 4;
    const quint32 dateAt = exifAt + 2 + 12 + 4;
    tiff.append("II", 2);
    u16(42);
    u32(ifd0At);
    u16(ifd0Count);
    if (orientation) {
        u16(0x0112);
        u16(3);
        u32(1);
        u16(orientation);
        u16(0);
    }
    if (hasDate) {
        u16(0x8769);
        u16(4);
        u32(1);
        u32(exifAt);
    }
    u32(0);
    if (hasDate) {
        u16(1);
        u16(0x9003);
        u16(2);
        u32(quint32(dateTaken.size() + 1));
        u32(dateAt);
        u32(0);
        tiff.append(dateTaken);
        tiff.append('\0');
    }
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    QByteArray segment;
    segment.append(char(0xff));
    segment.append(char(0xe1));
    const int length = int(app1.size()) + 2;
    segment.append(char(length >> 8));
    segment.append(char(length & 0xff));
    segment += app1;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

inline QByteArray JpegWithExif(const QImage& image, const QByteArray& dateTaken,
                               int orientation = 0, int quality = 85) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", quality);
    }
    return InsertExif(jpeg, dateTaken, orientation);
}

// Writes such a file; true on success.
inline bool WriteJpegWithExif(const QString& path, const QImage& image, const QByteArray& date,
                              int orientation = 0) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(JpegWithExif(image, date, orientation)) > 0;
}

} // namespace vm::test
