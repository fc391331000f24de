// Draws the application icon at every size the program ships. Run by hand when the
// drawing changes:
//   g++ -std=c++20 -fPIC draw-icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw-icon
//   QT_QPA_PLATFORM=offscreen /tmp/draw-icon resources/icons
// The picture: a photograph leaning on a film frame, with a play mark (images into a movie).

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage Draw(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // Ground: a rounded square, deep marrow red to plum.
    QLinearGradient ground(0, 0, 0, 256);
    ground.setColorAt(0, QColor(0xc8, 0x3a, 0x3a));
    ground.setColorAt(1, QColor(0x5a, 0x1a, 0x4a));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Film strip behind the photograph.
    p.save();
    p.translate(128, 128);
    p.rotate(8);
    p.setBrush(QColor(0x1c, 0x1c, 0x24));
    p.drawRoundedRect(QRectF(-92, -70, 184, 140), 10, 10);
    p.setBrush(QColor(0xf2, 0xe6, 0xc8));
    for (int i = 0; i < 7; ++i) {
        p.drawRoundedRect(QRectF(-84 + i * 25, -64, 14, 10), 2, 2);
        p.drawRoundedRect(QRectF(-84 + i * 25, 54, 14, 10), 2, 2);
    }
    p.restore();

    // The photograph: white border, sky, sun and a hill.
    p.save();
    p.translate(118, 122);
    p.rotate(-9);
    p.setBrush(QColor(0xfa, 0xfa, 0xf6));
    p.drawRoundedRect(QRectF(-78, -60, 156, 120), 6, 6);
    QLinearGradient sky(0, -50, 0, 50);
    sky.setColorAt(0, QColor(0x4a, 0x9a, 0xe8));
    sky.setColorAt(1, QColor(0xb8, 0xe0, 0xff));
    p.setBrush(sky);
    p.drawRect(QRectF(-68, -50, 136, 100));
    p.setBrush(QColor(0xff, 0xd0, 0x40));
    p.drawEllipse(QPointF(36, -22), 15, 15);
    QPainterPath hill;
    hill.moveTo(-68, 50);
    hill.lineTo(-68, 18);
    hill.cubicTo(-40, -10, -10, -4, 12, 20);
    hill.cubicTo(30, 6, 50, 4, 68, 16);
    hill.lineTo(68, 50);
    hill.closeSubpath();
    p.setBrush(QColor(0x3c, 0xa0, 0x50));
    p.drawPath(hill);
    p.restore();

    // Play mark: the result is a movie.
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawEllipse(QPointF(186, 186), 46, 46);
    p.setBrush(QColor(0xc8, 0x3a, 0x3a));
    QPainterPath play;
    play.moveTo(172, 162);
    play.lineTo(214, 186);
    play.lineTo(172, 210);
    play.closeSubpath();
    p.drawPath(play);
    p.end();
    return img;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (int size : {16, 24, 32, 48, 64, 128})
        if (!Draw(size).save(out.filePath(QStringLiteral("velmarrow-%1.png").arg(size))))
            return 1;
    return Draw(256).save(out.filePath(QStringLiteral("velmarrow.png"))) ? 0 : 1;
}
