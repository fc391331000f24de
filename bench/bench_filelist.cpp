// Appends 100,000 rows one at a time to the file list shown in its view, then times the
// duplicate test against the full list. Goal: 100,000 appends in under one second.

#include "BenchSupport.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace vm;

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    constexpr int Rows = 100000;

    FileListModel list;
    list.setColumnTitle(QStringLiteral("JPG File(s)"));
    QtDesktop desktop;
    BusyState busy(desktop);
    FileListView view(desktop, busy);
    view.setModel(&list);
    view.setColumnWidthTwips(7000, view.logicalDpiX());
    // Shown before the appends, so the timed loop below pays for whatever the view does as each
    // row arrives.
    bench::ShowAtListSize(view);

    // Every path is built before the clock starts, so string formatting stays out of the append
    // time; for example, i = 1234 gives "Day 2/IMG_001234.jpg".
    QStringList paths;
    paths.reserve(Rows);
    for (int i = 0; i < Rows; ++i)
        paths << QStringLiteral("/home/user/Pictures/Holiday 2021/Day %1/IMG_%2.jpg")
                     .arg(i / 500)
                     .arg(i, 6, 10, QLatin1Char('0'));

    QElapsedTimer t;
    t.start();
    for (const QString& p : std::as_const(paths))
        list.append(p);
    const double appendMs = t.nsecsElapsed() / 1e6;
    // Restarted after the appends, so the queued layout and paint work is timed apart from them.
    t.restart();
    QCoreApplication::processEvents(); // layout and first paint of the grown list
    view.repaint();
    const double layoutMs = t.nsecsElapsed() / 1e6;

    std::printf("bench_filelist: %d appends, one at a time, list shown: %.1f ms (%.2f us per "
                "row; goal < 1000 ms)\n",
                Rows, appendMs, appendMs * 1000 / Rows);
    std::printf("bench_filelist: layout and paint afterwards: %.1f ms\n", layoutMs);

    constexpr int Lookups = 200;
    int found = 0;
    t.restart();
    // This path is never appended, so this loop adds nothing to `found`.
    for (int i = 0; i < Lookups; ++i)
        found += list.contains(QStringLiteral("/home/user/Pictures/missing.jpg")) ? 1 : 0;
    const double missMs = t.nsecsElapsed() / 1e6 / Lookups;
    t.restart();
    // The stride is 100000 / 200 = 500, so rows 0, 500, …, 99500 are looked up and `found` should
    // reach 200.
    for (int i = 0; i < Lookups; ++i)
        found += list.contains(paths[i * (Rows / Lookups)]) ? 1 : 0;
    const double hitMs = t.nsecsElapsed() / 1e6 / Lookups;
    std::printf("bench_filelist: contains over %d rows: %.3f ms absent, %.3f ms present "
                "(%d found of %d)\n",
                Rows, missMs, hitMs, found, Lookups);

    t.restart();
    list.removeAt(0);
    const double removeMs = t.nsecsElapsed() / 1e6;
    t.restart();
    list.clear();
    // Counted in the clear time, so the view's handling of the emptied list is included.
    QCoreApplication::processEvents();
    const double clearMs = t.nsecsElapsed() / 1e6;
    std::printf("bench_filelist: removeAt(0) %.2f ms, clear %.2f ms\n", removeMs, clearMs);
    return 0;
}
