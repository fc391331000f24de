// Adds a generated tree of 2,010 folders and 50,000 files to the file list shown in its
// view, with "*.jpg" and with "*.*", and runs `find` over the same tree for comparison
// (goal: within 5 times find). Also shows that the window is served during the walk:
// yields per second, the longest stretch without one, and the paints of a view that asks
// for one every 20 ms.

#include "BenchSupport.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/FolderAdd.h"
#include "fs/DirectoryWalker.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace vm;

namespace {

// The real desktop, counting its yields and the longest time between two of them.
class CountingDesktop : public QtDesktop {
public:
    // Each yield first records the time since the previous one (or since start(), since that sets
    // last to 0), so longestGap ends up as the longest stretch of the walk in which the window was
    // not served; only then does it pass on to the real yield.
    void processEvents() override {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        last = now;
        ++yields;
        QtDesktop::processEvents();
    }
    // Must run right before each measured walk, or the counts and the gap would carry over from
    // the round before.
    void start() {
        yields = 0;
        longestGap = 0;
        clock.start();
        last = 0;
    }
    // Counts the stretch from the last yield to the end of the walk as well, so a quiet tail shows
    // up; a walk with no yields at all gets the whole walk as its gap.
    void finish() { longestGap = std::max(longestGap, clock.nsecsElapsed() - last); }
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    int yields = 0;
};

// Installed on the view's viewport, it counts the paints that actually happened; returning false
// lets the view still handle each paint.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Makes 10 albums, each with 10 days, each day with 19 sets: 10 + 100 + 1900 = 2010 folders. The
// 2000 days and sets get 25 files each, 50,000 in all. files counts only the files that opened.
int MakeTree(const QString& root, int& files) {
    int folders = 0;
    files = 0;
    auto fill = [&](const QString& dir) {
        for (int f = 0; f < 25; ++f) {
            // In each folder, f 0 to 19 is jpg, 20 to 23 png and 24 txt, so "*.jpg" matches 20 of
            // the 25: 40,000 files.
            const char* ext = f < 20 ? "jpg" : f < 24 ? "png" : "txt";
            QFile file(dir + QStringLiteral("/IMG_%1.%2").arg(f, 4, 10, QLatin1Char('0')).arg(ext));
            if (file.open(QIODevice::WriteOnly))
                ++files;
        }
    };
    for (int a = 0; a < 10; ++a) {
        const QString l1 = root + QStringLiteral("/Album %1").arg(a);
        QDir().mkpath(l1);
        ++folders;
        for (int b = 0; b < 10; ++b) {
            const QString l2 = l1 + QStringLiteral("/Day %1").arg(b);
            QDir().mkpath(l2);
            ++folders;
            fill(l2);
            for (int c = 0; c < 19; ++c) {
                const QString l3 = l2 + QStringLiteral("/Set %1").arg(c);
                QDir().mkpath(l3);
                ++folders;
                fill(l3);
            }
        }
    }
    return folders;
}

struct FindRun {
    double ms = 0;
    int lines = 0;
};

// The time includes starting the process and waits with no limit. lines counts the newline-ended
// paths, one per file found.
FindRun RunFind(const QStringList& args) {
    QElapsedTimer t;
    t.start();
    QProcess find;
    find.start(QStringLiteral("find"), args);
    find.waitForFinished(-1);
    const QByteArray out = find.readAllStandardOutput();
    return {t.nsecsElapsed() / 1e6, int(out.count('\n'))};
}

} // namespace

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Pictures");
    int files = 0;
    QElapsedTimer t;
    t.start();
    const int folders = MakeTree(root, files);
    // One more than MakeTree's count, for the root that mkpath makes along with the first album.
    std::printf("bench_walker: tree of %d folders and %d files made in %.0f ms\n", folders + 1,
                files, t.nsecsElapsed() / 1e6);

    FileListModel list;
    CountingDesktop desktop;
    BusyState busy(desktop);
    FileListView view(desktop, busy);
    view.setModel(&list);
    bench::ShowAtListSize(view);
    desktop.setWindow(&view);
    PaintCounter paints;
    view.viewport()->installEventFilter(&paints);
    // A viewport update every 20 ms is 50 requests a second, the figure printed below. These can
    // only turn into paints when the walk yields.
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &view, [&] { view.viewport()->update(); });
    repaint.start(20);

    struct Case {
        const char* pattern;
        QStringList findArgs;
    };
    const Case cases[] = {
        {"*.jpg", {root, "-type", "f", "-iname", "*.jpg"}},
        {"*.*", {root, "-type", "f"}},
    };
    // Warm the caches once.
    RunFind(cases[1].findArgs);

    // Five rounds per pattern. The fastest walk keeps its own rows, yields, gap and paints
    // together, and the fastest find is kept apart from it.
    for (const Case& c : cases) {
        double best = 1e300, bestFind = 1e300;
        int rows = 0, findLines = 0;
        double yieldsPerSecond = 0, longestGapMs = 0, paintsPerSecond = 0;
        for (int round = 0; round < 5; ++round) {
            // Clearing the list and letting its repaints run before the clock starts keeps them
            // out of the round's paint count.
            list.clear();
            QCoreApplication::processEvents();
            paints.paints = 0;
            desktop.start();
            t.restart();
            AddFolderTreeFiles(list, desktop, root, QString::fromLatin1(c.pattern));
            const double ms = t.nsecsElapsed() / 1e6;
            desktop.finish();
            if (ms < best) {
                best = ms;
                rows = list.rowCount();
                yieldsPerSecond = desktop.yields / (ms / 1000);
                longestGapMs = desktop.longestGap / 1e6;
                paintsPerSecond = paints.paints / (ms / 1000);
            }
            const FindRun f = RunFind(c.findArgs);
            if (f.ms < bestFind) {
                bestFind = f.ms;
                findLines = f.lines;
            }
        }
        std::printf("bench_walker: AddFolderTreeFiles \"%s\": %d rows in %.1f ms; find: %d "
                    "paths in %.1f ms; ratio %.2f (goal <= 5)\n",
                    c.pattern, rows, best, findLines, bestFind, best / bestFind);
        std::printf("bench_walker:   window served: %.0f yields/s, longest stretch without one "
                    "%.1f ms, %.0f paints/s while the view asked for 50/s\n",
                    yieldsPerSecond, longestGapMs, paintsPerSecond);
    }
    // The parts on their own: the walk, and the listing of every folder it found.
    QStringList found{root + QLatin1Char('/')};
    // The walk on its own with the counting desktop, starting from the root with a trailing slash;
    // found then holds every folder for the listing below.
    desktop.start();
    t.restart();
    AppendSubFolders(found, SubFolderLevels::All, desktop);
    const double walkMs = t.nsecsElapsed() / 1e6;
    const int walkYields = desktop.yields;
    // The same walk, but yields do nothing, so the walk's own cost can be told apart from the cost
    // of serving the window.
    class NoYield : public QtDesktop {
    public:
        void processEvents() override {}
    } still;
    QStringList again{root + QLatin1Char('/')};
    t.restart();
    AppendSubFolders(again, SubFolderLevels::All, still);
    const double stillMs = t.nsecsElapsed() / 1e6;
    t.restart();
    // This calls the base class directly, so the counting override is bypassed: it gives the time
    // of the walk's number of yields with no walk around them.
    for (int i = 0; i < walkYields; ++i)
        desktop.QtDesktop::processEvents();
    const double yieldMs = t.nsecsElapsed() / 1e6;
    std::printf("bench_walker: parts: the walk without yields %.1f ms; %d yields alone %.1f ms\n",
                stillMs, walkYields, yieldMs);
    t.restart();
    int listed = 0;
    // Lists each folder the walk found, apart from the walk, to give the listing's share of
    // AddFolderTreeFiles.
    for (const QString& f : std::as_const(found))
        listed += int(ListFolderFileEntries(f, {QStringLiteral("*.*")}).size());
    const double listMs = t.nsecsElapsed() / 1e6;
    std::printf("bench_walker: parts: walk of %d folders %.1f ms (%d yields), listing %d files "
                "%.1f ms\n",
                int(found.size()), walkMs, walkYields, listed, listMs);
    return 0;
}
