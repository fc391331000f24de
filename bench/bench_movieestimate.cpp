// "Movie Options" on a list of 1,000 photos: how long the estimate of the movie's size takes to
// arrive, and the longest time the window's event loop was held meanwhile (a timer ticks every
// millisecond; the largest gap between ticks). Goal: no gap over 50 ms. Each row is a file of
// its own (hard links to a few camera-size photos, 4000x3000 and 3000x4000).

#include "BenchSupport.h"
#include "app/MovieOptionsDialog.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace vm;

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    bench::PrintLoadAverage();
    constexpr int Rows = 1000;

    QTemporaryDir dir;
    QStringList originals;
    for (int i = 0; i < 4; ++i) {
        const QSize size = i % 2 ? QSize(3000, 4000) : QSize(4000, 3000);
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb((x / 7 + i * 40) % 256, (y / 5) % 256, ((x ^ y) + i) % 256);
        }
        const QString path = dir.filePath(QStringLiteral("original %1.jpg").arg(i));
        image.save(path, "JPEG", 92);
        originals << path;
    }
    QStringList rows;
    for (int i = 0; i < Rows; ++i) {
        const QString path =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(originals[i % 4]).constData(),
                   QFile::encodeName(path).constData()) != 0)
            QFile::copy(originals[i % 4], path);
        rows << path;
    }

    QtDesktop desktop;
    MovieOptions options;
    options.size = {1920, 1080};
    for (int round = 0; round < 3; ++round) {
        // The disk cache holds the files after the first round.
        QElapsedTimer wall;
        qint64 longest = 0;
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = wall.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        wall.start();
        tick.start();
        MovieOptionsDialog dialog(desktop, options, rows);
        const qint64 built = wall.nsecsElapsed();
        longest = std::max(longest, built);
        last = built;
        dialog.show();
        while (!dialog.estimateReady())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 arrived = wall.nsecsElapsed();
        tick.stop();
        std::printf("round %d: %d rows, estimate \"%s\" after %.1f ms (dialog built in %.1f ms); "
                    "longest hold of the event loop %.1f ms\n",
                    round + 1, Rows, qPrintable(dialog.estimateText()), arrived / 1e6, built / 1e6,
                    longest / 1e6);
        // A change of size afterwards: the sum alone, on the window's thread.
        QElapsedTimer change;
        change.start();
        options.size = {1280, 720};
        dialog.findChild<QComboBox*>()->setCurrentIndex(2);
        std::printf("         estimate again for 1280x720 \"%s\" in %.2f ms\n",
                    qPrintable(dialog.estimateText()), change.nsecsElapsed() / 1e6);
        options.size = {1920, 1080};
    }
    return 0;
}
