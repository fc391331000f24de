// The list's extras under load:
//  1. 200 photos of 4000x3000 with thumbnails on: time until every row in view shows its
//     picture, and the longest time the event loop went unserved meanwhile (goal < 50 ms);
//  2. 100,000 rows with thumbnails on, scrolled from top to bottom like a dragged scroll
//     bar: the longest stall, the cache's size and the process's memory before and after
//     (goal: the cache stays within its bound, memory does not grow with the rows);
//  3. sorting 10,000 rows by date taken (EXIF DateTimeOriginal of 10,000 small JPEGs).
// The files are written into a temporary folder first (and so sit in the page cache).

#include "../tests/support/ExifJpeg.h"
#include "BenchSupport.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListSorting.h"
#include "filelist/ThumbnailCache.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace vm;

namespace {

long RssKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray DateText(int i) {
    const QDateTime d = QDateTime(QDate(2019, 6, 1), QTime(8, 0)).addSecs(qint64(i) * 97 % 5000000);
    return d.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
}

// Measures the longest gap between turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 cpu = ThreadCpuNs();
            if (last_ >= 0) {
                worst_ = std::max(worst_, now - last_);
                worstCpu_ = std::max(worstCpu_, cpu - lastCpu_);
            }
            last_ = now;
            lastCpu_ = cpu;
        });
    }
    void start() {
        worst_ = 0;
        worstCpu_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    double stopMs() {
        timer_.stop();
        return worst_ / 1e6;
    }

    // The most processor time the window's thread used within one such gap: its own work,
    // whatever the other programs of a busy machine did meanwhile.
    double worstCpuMs() const { return worstCpu_ / 1e6; }

private:
    static qint64 ThreadCpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 lastCpu_ = 0;
    qint64 worstCpu_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

// The rows in view whose picture has not arrived yet.
int MissingInView(FileListView& view, FileListModel& list) {
    int missing = 0;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QRect rect = view.visualRect(list.index(r, 0));
        if (!rect.intersects(view.viewport()->rect()))
            continue;
        if (view.thumbnails()->lookup(list.pathAt(r)) == ThumbnailCache::State::Missing)
            ++missing;
    }
    return missing;
}

void Prepare(FileListView& view, FileListModel& list) {
    list.setColumnTitle(QStringLiteral("JPG File(s)"));
    view.setModel(&list);
    view.setColumnWidthTwips(7000, view.logicalDpiX());
    bench::ShowAtListSize(view);
}

} // namespace

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    QtDesktop desktop;
    BusyState busy(desktop);
    QTemporaryDir dir;
    bench::PrintLoadAverage();

    // One 4000x3000 photo-like picture (gradients under noise), encoded once, written 200 times
    // with different dates.
    QElapsedTimer t;
    t.start();
    const QImage photo = bench::PhotoLike({4000, 3000}, 7, 40);
    const QByteArray big = test::JpegWithExif(photo, "", 0, 90);
    QStringList photos;
    for (int i = 0; i < 200; ++i) {
        const QString p =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(test::InsertExif(big, DateText(i))) <= 0) {
            std::printf("cannot write %s\n", qPrintable(p));
            return 1;
        }
        photos << p;
    }
    std::printf("made 200 photos of 4000x3000 (%.1f MB each) in %.1f s\n", big.size() / 1e6,
                t.elapsed() / 1000.0);

    // 1. Opening the 200-photo list, first without thumbnails (the machine's own stalls).
    for (const bool thumbs : {false, true}) {
        FileListModel list;
        FileListView view(desktop, busy);
        Prepare(view, list);
        view.setThumbnailsShown(thumbs);
        StallMeter stall;
        stall.start();
        t.restart();
        for (const QString& p : photos)
            list.append(p);
        while (!thumbs && t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (thumbs && MissingInView(view, list) > 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double shown = t.elapsed();
        // Let the page either side finish too, still measuring.
        while (!view.thumbnails()->idle() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double worst = stall.stopMs();
        if (!thumbs) {
            std::printf("200 photos, thumbnails off: longest event-loop stall %.1f ms (own work in "
                        "it %.1f ms)\n",
                        worst, stall.worstCpuMs());
            continue;
        }
        std::printf("200 photos, thumbnails on: every row in view shows its picture after %.0f ms "
                    "(%d rows in view); longest event-loop stall %.1f ms, own work in one turn "
                    "at most %.1f ms (goal < 50 ms) %s\n",
                    shown, view.viewport()->height() / std::max(view.sizeHintForRow(0), 1) + 1,
                    worst, stall.worstCpuMs(), worst < 50 ? "PASS" : "FAIL");
        // Scrolling the 200 rows end to end, a page per turn.
        stall.start();
        t.restart();
        QScrollBar* bar = view.verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
        }
        while (MissingInView(view, list) > 0 && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double scrolled = stall.stopMs();
        std::printf("200 photos scrolled to the end: last page shown after %.0f ms; longest stall "
                    "%.1f ms (own work %.1f ms)\n",
                    double(t.elapsed()), scrolled, stall.worstCpuMs());
    }

    // 2. 100,000 rows (links to the 200 photos, each row its own file name) scrolled end to end.
    {
        const QString links = dir.filePath(QStringLiteral("links"));
        QDir().mkpath(links);
        QStringList rows;
        rows.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const QString p = links + QStringLiteral("/P%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
            if (::symlink(QFile::encodeName(photos[i % 200]).constData(),
                          QFile::encodeName(p).constData()) != 0) {
                std::printf("cannot link %s\n", qPrintable(p));
                return 1;
            }
            rows << p;
        }
        for (const bool thumbs : {false, true}) {
            FileListModel list;
            FileListView view(desktop, busy);
            Prepare(view, list);
            view.setThumbnailsShown(thumbs);
            for (const QString& p : rows)
                list.append(p);
            QCoreApplication::processEvents();
            const long before = RssKiB();
            StallMeter stall;
            stall.start();
            t.restart();
            QScrollBar* bar = view.verticalScrollBar();
            // Like dragging the scroll bar: 2,000 steps, one per turn of the event loop.
            const int steps = 2000;
            for (int s = 1; s <= steps; ++s) {
                bar->setValue(int(qint64(bar->maximum()) * s / steps));
                QCoreApplication::processEvents(QEventLoop::AllEvents, 16);
            }
            while (thumbs && MissingInView(view, list) > 0 && t.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double ms = t.elapsed();
            const double worst = stall.stopMs();
            std::printf("100,000 rows, thumbnails %s: scrolled end to end in %.1f s, longest stall "
                        "%.1f ms (own work %.1f ms); memory %ld -> %ld KiB",
                        thumbs ? "on " : "off", ms / 1000, worst, stall.worstCpuMs(), before,
                        RssKiB());
            if (thumbs)
                std::printf("; cache %d pictures, %.1f MB (bound 48 MB) %s",
                            view.thumbnails()->cachedCount(),
                            view.thumbnails()->cachedBytes() / 1048576.0,
                            view.thumbnails()->cachedBytes() <= (48 << 20) ? "PASS" : "FAIL");
            std::printf("\n");
        }
    }

    // 3. Sorting 10,000 rows by date taken.
    {
        QImage small(64, 48, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        QByteArray jpeg = test::JpegWithExif(small, "");
        const QString sub = dir.filePath(QStringLiteral("small"));
        QDir().mkpath(sub);
        FileListModel list;
        FileListView view(desktop, busy);
        Prepare(view, list);
        QRandomGenerator rng(3);
        for (int i = 0; i < 10000; ++i) {
            const QString p = sub + QStringLiteral("/DSC%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            QFile f(p);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(test::InsertExif(jpeg, DateText(int(rng.bounded(1000000))))) <= 0)
                return 1;
            list.append(p);
        }
        // Both orders are worked out in the background: timed until the rows stand in order.
        auto sorted = [&](FileListView::RowOrderKind kind) {
            QElapsedTimer s;
            s.start();
            view.sortRows(kind);
            while (view.sorting() && s.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return double(s.elapsed());
        };
        const double byDate = sorted(FileListView::RowOrderKind::DateTaken);
        const double byName = sorted(FileListView::RowOrderKind::Name);
        std::printf("10,000 rows: sorted by date taken in %.0f ms, by name in %.0f ms\n", byDate,
                    byName);
    }
    return 0;
}
