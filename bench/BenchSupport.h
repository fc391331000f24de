#pragma once
// What every benchmark program does first, and the pieces several of them share.

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace bench {

// A benchmark's application: it draws off screen, unless the caller named a platform plug-in
// to watch it on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv)
        : QApplication(OffScreenUnlessAPlatformIsNamed(argc), argv) {}

private:
    static int& OffScreenUnlessAPlatformIsNamed(int& argc) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// The load average first: on a shared machine the figures follow it.
inline void PrintLoadAverage() {
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

// Shows a list view at the list's size in the window and waits until it is on screen.
inline void ShowAtListSize(QWidget& view) {
    view.resize(520, 170);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::printf("warning: the view was not exposed\n");
}

// The lengths, in pixels, over which a photo-like picture's colours run through their range:
// red across, green down, blue along the diagonal.
struct Gradients {
    int across = 16;
    int down = 12;
    int diagonal = 28;
};

// A photo-like picture: colour gradients under random grain of fewer than `grain` levels, so
// that it compresses as photos do. The same seed gives the same picture.
inline QImage PhotoLike(QSize size, quint32 seed, int grain, Gradients g = {}) {
    QImage photo(size, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(rng.bounded(grain));
            line[x] = qRgb((x / g.across + n) & 255, (y / g.down + n) & 255,
                           ((x + y) / g.diagonal + n) & 255);
        }
    }
    return photo;
}

} // namespace bench
