// Draws the files Velmarrow ships beside its programs and writes them into a folder:
//   Samples/sample01.jpg .. sample08.jpg  eight frames of a balloon rising over the hills
//   HAND-M.CUR                            the pointing hand over the push buttons
//   drag.ico                              the up/down arrows shown while a row is dragged
//
//   make_shipped_files <folder>      (the build's target regenerate_shipped_files runs it
//                                     on the source tree's resources folder)
//
// Everything is drawn from fixed numbers, so running it again gives the same pictures.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int FrameCount = 8;
constexpr int Width = 640;
constexpr int Height = 480;
constexpr double Pi = 3.14159265358979323846;

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

void DrawCloud(QPainter& p, double x, double y, double scale) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 225));
    const double blobs[][3] = {{0, 0, 28}, {30, -14, 34}, {64, -4, 30}, {92, 6, 22}, {40, 10, 26}};
    for (const auto& b : blobs)
        p.drawEllipse(QPointF(x + b[0] * scale, y + b[1] * scale), b[2] * scale,
                      b[2] * scale * 0.8);
}

QPainterPath Hill(double base, double amplitude, double wavelength, double phase) {
    QPainterPath path(QPointF(0, Height));
    for (int x = 0; x <= Width; x += 8)
        path.lineTo(x,
                    base - amplitude * std::sin(2 * Pi * x / wavelength + phase) -
                        amplitude * 0.4 * std::sin(2 * Pi * x / (wavelength * 0.37) + phase * 2));
    path.lineTo(Width, Height);
    path.closeSubpath();
    return path;
}

void DrawBalloon(QPainter& p, double cx, double cy, double sway) {
    p.save();
    p.translate(cx, cy);
    p.rotate(sway);
    // Envelope: a round top narrowing to the mouth.
    QPainterPath envelope;
    envelope.moveTo(-14, 58);
    envelope.cubicTo(-40, 30, -58, 0, -58, -28);
    envelope.cubicTo(-58, -64, -32, -86, 0, -86);
    envelope.cubicTo(32, -86, 58, -64, 58, -28);
    envelope.cubicTo(58, 0, 40, 30, 14, 58);
    envelope.closeSubpath();
    const QColor stripes[] = {QColor(220, 40, 50), QColor(250, 200, 40), QColor(40, 110, 220),
                              QColor(60, 170, 80), QColor(250, 120, 30), QColor(150, 60, 190)};
    p.save();
    p.setClipPath(envelope);
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(-58 + i * 116.0 / 6, -90, 116.0 / 6 + 1, 150), stripes[i]);
    QRadialGradient shade(QPointF(-20, -50), 110);
    shade.setColorAt(0, QColor(255, 255, 255, 90));
    shade.setColorAt(0.5, QColor(255, 255, 255, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(QRectF(-60, -90, 120, 150), shade);
    p.restore();
    p.setPen(QPen(QColor(60, 30, 20), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(envelope);
    // Ropes and basket.
    p.setPen(QPen(QColor(70, 50, 30), 1.5));
    p.drawLine(QPointF(-14, 58), QPointF(-10, 78));
    p.drawLine(QPointF(14, 58), QPointF(10, 78));
    p.setPen(QPen(QColor(70, 40, 20), 1.5));
    p.setBrush(QColor(150, 95, 45));
    p.drawRoundedRect(QRectF(-12, 78, 24, 18), 3, 3);
    p.restore();
}

void DrawBird(QPainter& p, double x, double y, double flap) {
    p.setPen(QPen(QColor(30, 30, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(QPointF(x - 12, y - flap));
    path.quadTo(QPointF(x - 5, y - flap * 0.3 - 4), QPointF(x, y));
    path.quadTo(QPointF(x + 5, y - flap * 0.3 - 4), QPointF(x + 12, y - flap));
    p.drawPath(path);
}

QImage DrawFrame(int frame) {
    const double t = double(frame) / (FrameCount - 1);
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky from dawn to morning.
    QLinearGradient sky(0, 0, 0, Height * 0.75);
    sky.setColorAt(0, Mix(QColor(40, 30, 110), QColor(40, 120, 220), t));
    sky.setColorAt(0.6, Mix(QColor(200, 90, 120), QColor(120, 190, 240), t));
    sky.setColorAt(1, Mix(QColor(255, 170, 90), QColor(200, 230, 250), t));
    p.fillRect(image.rect(), sky);

    // The sun climbs along an arc.
    const double angle = Pi * (0.92 - 0.5 * t);
    const QPointF sun(320 + 300 * std::cos(angle), 380 - 300 * std::sin(angle));
    QRadialGradient glow(sun, 110);
    glow.setColorAt(0, QColor(255, 240, 170, 200));
    glow.setColorAt(1, QColor(255, 240, 170, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, 110, 110);
    p.setBrush(Mix(QColor(255, 150, 60), QColor(255, 235, 120), t));
    p.drawEllipse(sun, 34, 34);

    // Clouds drift to the left at their own speeds.
    DrawCloud(p, 470 - 40 * frame, 80, 1.0);
    DrawCloud(p, 150 - 25 * frame + 60, 150, 0.7);
    DrawCloud(p, 640 - 55 * frame + 120, 200, 0.85);

    // Hills, the far ones paler.
    p.setBrush(Mix(QColor(90, 80, 130), QColor(110, 160, 150), t));
    p.drawPath(Hill(330, 30, 420, 0.8 + 0.02 * frame));
    p.setBrush(Mix(QColor(50, 90, 70), QColor(70, 150, 70), t));
    p.drawPath(Hill(375, 24, 300, 2.1 + 0.05 * frame));
    p.setBrush(Mix(QColor(30, 70, 40), QColor(50, 120, 40), t));
    p.drawPath(Hill(425, 18, 520, 4.0 + 0.1 * frame));

    // A lake that mirrors the sky.
    QPainterPath lake;
    lake.addEllipse(QPointF(470, 455), 150, 22);
    p.setBrush(Mix(QColor(120, 80, 140), QColor(90, 170, 230), t));
    p.drawPath(lake);

    // The balloon rises and drifts to the right; three birds cross the picture.
    DrawBalloon(p, 130 + 48 * frame, 330 - 34 * frame, 4 * std::sin(frame * 1.3));
    for (int i = 0; i < 3; ++i)
        DrawBird(p, 40 + 70 * frame + 30 * i, 120 + 14 * i + 6 * std::sin(frame + i),
                 (frame + i) % 2 ? 7 : -3);
    return image;
}

// A pointing hand, drawn pixel by pixel: X outline, o fill, . clear. The tip of the index
// finger is the top black pixel in column 8.
const char* const HandArt[] = {
    ".......XXX............", // 0
    "......XoooX...........", // 1
    "......XoooX...........", // 2
    "......XoooX...........", // 3
    "......XoooX...........", // 4
    "......XoooX...........", // 5
    "......XoooXXXX........", // 6
    "......XoooXoooXXXX....", // 7
    "......XoooXoooXoooXXX.", // 8
    "......XoooXoooXoooXooX", // 9
    "......XoooXoooXoooXooX", // 10
    ".XXX..XoooXoooXoooXooX", // 11
    "XoooX.XoooXoooXoooXooX", // 12
    "XooooXXoooXoooXoooXooX", // 13
    ".XoooooooooooooooooooX", // 14
    ".XoooooooooooooooooooX", // 15
    "..XooooooooooooooooooX", // 16
    "..XoooooooooooooooooX.", // 17
    "...XoooooooooooooooX..", // 18
    "...XoooooooooooooooX..", // 19
    "....XoooooooooooooX...", // 20
    "....XoooooooooooooX...", // 21
    "....XXXXXXXXXXXXXXX...", // 22
    "....XoooooooooooooX...", // 23
    "....XXXXXXXXXXXXXXX...", // 24
};
constexpr int HandHotspotX = 8;
constexpr int HandHotspotY = 0;

QImage DrawHand() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int y = 0;
    for (const char* row : HandArt) {
        for (int x = 0; row[x]; ++x)
            if (row[x] == 'X')
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            else if (row[x] == 'o')
                image.setPixel(x, y, qRgba(255, 255, 255, 255));
        ++y;
    }
    return image;
}

// Two arrow heads joined by a shaft, black with a white rim.
QImage DrawUpDownArrows(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    QPainterPath arrows;
    arrows.moveTo(16, 1);
    arrows.lineTo(26, 11);
    arrows.lineTo(19, 11);
    arrows.lineTo(19, 21);
    arrows.lineTo(26, 21);
    arrows.lineTo(16, 31);
    arrows.lineTo(6, 21);
    arrows.lineTo(13, 21);
    arrows.lineTo(13, 11);
    arrows.lineTo(6, 11);
    arrows.closeSubpath();
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::black);
    p.drawPath(arrows);
    return image;
}

void Put16(QByteArray& b, int v) {
    char c[2];
    qToLittleEndian<quint16>(quint16(v), c);
    b.append(c, 2);
}
void Put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian<quint32>(v, c);
    b.append(c, 4);
}

// One image as stored in an icon or cursor file: a bitmap header of double height, the
// colour rows (32 bits, bottom row first) and the transparency mask (1 bit, bottom first).
QByteArray IconBitmap(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray b;
    Put32(b, 40);
    Put32(b, quint32(w));
    Put32(b, quint32(h * 2));
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, 0); // no compression
    Put32(b, quint32(w * h * 4 + maskStride * h));
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            Put32(b, image.pixel(x, y)); // 0xAARRGGBB is B, G, R, A in file order
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        b.append(row);
    }
    return b;
}

struct IconImage {
    QImage image;
    std::optional<QPoint> hotspot; // set for cursors
};

// An .ico (type 1) or .cur (type 2) file; a cursor's entries carry the hotspot where an
// icon's carry planes and bit count.
QByteArray IconFile(const std::vector<IconImage>& images, bool cursor) {
    QByteArray header;
    Put16(header, 0);
    Put16(header, cursor ? 2 : 1);
    Put16(header, int(images.size()));
    QByteArray data;
    quint32 offset = quint32(6 + 16 * images.size());
    for (const IconImage& i : images) {
        const QByteArray bitmap = IconBitmap(i.image);
        header.append(char(i.image.width() >= 256 ? 0 : i.image.width()));
        header.append(char(i.image.height() >= 256 ? 0 : i.image.height()));
        header.append('\0'); // no palette
        header.append('\0');
        Put16(header, cursor ? i.hotspot->x() : 1);
        Put16(header, cursor ? i.hotspot->y() : 32);
        Put32(header, quint32(bitmap.size()));
        Put32(header, offset);
        offset += quint32(bitmap.size());
        data.append(bitmap);
    }
    return header + data;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shipped_files <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("Samples"))) {
        std::fprintf(stderr, "cannot make %s/Samples\n", argv[1]);
        return 1;
    }
    for (int f = 0; f < FrameCount; ++f) {
        const QString path = out.filePath(
            QStringLiteral("Samples/sample%1.jpg").arg(f + 1, 2, 10, QLatin1Char('0')));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(85); // baseline JPEG: what a Flash movie can carry
        if (!writer.write(DrawFrame(f))) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    const bool ok =
        WriteBytes(out.filePath(QStringLiteral("HAND-M.CUR")),
                   IconFile({{DrawHand(), QPoint(HandHotspotX, HandHotspotY)}}, true)) &&
        WriteBytes(
            out.filePath(QStringLiteral("drag.ico")),
            IconFile({{DrawUpDownArrows(32), std::nullopt}, {DrawUpDownArrows(16), std::nullopt}},
                     false));
    return ok ? 0 : 1;
}
