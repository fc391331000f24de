// The movie player on one movie: `bench_player MOVIE.swf SECONDS [WIDTHxHEIGHT]` plays it for
// SECONDS in a window of that size (default: the movie's size fitted to the screen) and prints
// one line of figures: the time from reading the movie to its first picture painted, frames due
// and frames shown (a frame due but never painted is a dropped picture), frames skipped to keep
// time, the longest gap between two paints, pictures decoded ahead by the worker and late by the
// window's thread, and the peak of the process's own memory (anonymous, so the mapped movie file
// does not count) while it played. bench/bench_player.sh makes the movies and runs it.
// `bench_player --frames MOVIE.swf OUTDIR` writes every frame of the timeline as the player
// draws it at the stage's size, OUTDIR/frame001.png on, for comparing with other players.
#include "BenchSupport.h"
#include "extras/PlayerWindow.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long RssAnonKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return 0;
}

int WriteFrames(const QString& path, const QString& outDir) {
    vm::QtDesktop desktop;
    auto movie = std::make_shared<const vm::SwfMovie>(
        vm::SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
    vm::PlayerWindow w(movie, path, desktop);
    w.resize(int(movie->StageWidth()), int(movie->StageHeight()));
    for (size_t f = 0; f < movie->FrameCount(); ++f) {
        w.showFrame(f);
        const QString name =
            QStringLiteral("%1/frame%2.png").arg(outDir).arg(f + 1, 3, 10, QChar('0'));
        if (!w.grab().toImage().convertToFormat(QImage::Format_RGB888).save(name))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--frames")
        return WriteFrames(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_player MOVIE.swf SECONDS [WIDTHxHEIGHT]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const double seconds = std::atof(argv[2]);
    vm::QtDesktop desktop;
    const long before = RssAnonKb();
    const double t0 = desktop.now();
    auto movie = std::make_shared<const vm::SwfMovie>(
        vm::SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
    const double read = desktop.now() - t0;
    vm::PlayerWindow w(movie, path, desktop);
    if (argc > 3) {
        int width = 0, height = 0;
        if (std::sscanf(argv[3], "%dx%d", &width, &height) == 2)
            w.resize(width, height);
    }
    double lastPaint = -1, longestGap = 0;
    long peak = 0;
    bool sounded = false;
    QObject::connect(&w, &vm::PlayerWindow::framePainted, [&] {
        const double t = desktop.now();
        if (lastPaint >= 0)
            longestGap = std::max(longestGap, t - lastPaint);
        lastPaint = t;
        peak = std::max(peak, RssAnonKb());
        sounded = sounded || w.soundPlays();
    });
    w.show();
    QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    app.exec();
    std::printf("read %.3f s, first picture %.3f s, due %ld, shown %ld, skipped %ld, "
                "longest gap %.0f ms (a frame: %.0f ms), decoded ahead %d, late %d, "
                "memory %ld MB (before the movie %ld MB)%s\n",
                read, w.firstPaintAt() - t0, w.framesDue() + 1, w.framesShown(), w.framesSkipped(),
                longestGap * 1000, 1000 / movie->FrameRate(), w.pictures().DecodedAhead(),
                w.pictures().DecodedLate(), peak / 1024, before / 1024,
                !movie->HasSound() ? ""
                : sounded          ? ", its sound played and led the pictures"
                                   : ", its sound did not play");
    return 0;
}
