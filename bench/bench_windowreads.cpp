// The window's reading of the listed files, on a list of 100,000 rows (links to 2,000 small
// JPEGs with EXIF dates, each row its own name, and a few named pipes nobody writes to):
//  1. Sort by Date Taken as the list does it now (dates read in the background) against the
//     same dates read on the window's thread: time until the rows stand in date order, and
//     the longest time the event loop went unserved meanwhile (goal < 100 ms);
//  2. opening "Preview Slideshow": time until the preview knows its stage (every image's
//     header read) and the longest stall, against reading the headers on the window's thread;
//     then stepping the preview through three 6000x4000 photos;
//  1b. Sort by Name as the list does it now (in the background) against the same order worked
//     out on the window's thread;
//  4. the other list actions on the 100,000 rows: Reverse Order, Delete of a row, Show
//     Thumbnails on and off, the start of "Remove Files That Are Not JPEG Images" (stopped
//     after a while, as closing the window stops it) and Clear List: the longest stall;
//  3. the same list with thumbnails on, the named pipes in view: the longest stall until
//     every row in view has its picture or its crossed frame.

#include "../tests/support/ExifJpeg.h"
#include "BenchSupport.h"
#include "convert/JpegCheck.h"
#include "convert/ToolRunner.h"
#include "extras/SlideshowPreview.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListEditing.h"
#include "filelist/ListSorting.h"
#include "filelist/ThumbnailCache.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace vm;

namespace {

constexpr int Rows = 100000;
constexpr int Files = 2000;
constexpr int Pipes = 5;

// The longest gap between two turns of the event loop while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        // A turn every millisecond: the window's thread sleeps in between, as an idle window
        // does, and leaves the processors to the background work.
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
    }
    void start() {
        worst_ = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    double stopMs() {
        timer_.stop();
        return worst_ / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 worst_ = 0;
};

void RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

const char* Verdict(double stall) {
    return stall < 100 ? "PASS" : "FAIL";
}

} // namespace

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    QtDesktop desktop;
    BusyState busy(desktop);
    QTemporaryDir dir;
    bench::PrintLoadAverage();

    QElapsedTimer t;
    t.start();
    QImage small(160, 120, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    const QByteArray jpeg = test::JpegWithExif(small, "");
    QRandomGenerator rng(5);
    QStringList files;
    for (int i = 0; i < Files; ++i) {
        const QString p = dir.filePath(QStringLiteral("DSC%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        const QDateTime d =
            QDateTime(QDate(2018, 1, 1), QTime(8, 0)).addSecs(qint64(rng.bounded(90000000)));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(test::InsertExif(jpeg, d.toString("yyyy:MM:dd HH:mm:ss").toLatin1())) <= 0) {
            std::printf("cannot write %s\n", qPrintable(p));
            return 1;
        }
        files << p;
    }
    const QString links = dir.filePath(QStringLiteral("rows"));
    QDir().mkpath(links);
    QStringList rows;
    rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i) {
        const QString p = links + QStringLiteral("/P%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        const QByteArray native = QFile::encodeName(p);
        const bool made = i % (Rows / Pipes) == 1
                              ? ::mkfifo(native.constData(), 0600) == 0
                              : ::symlink(QFile::encodeName(files[i % Files]).constData(),
                                          native.constData()) == 0;
        if (!made) {
            std::printf("cannot make %s\n", qPrintable(p));
            return 1;
        }
        rows << p;
    }
    std::printf("%d rows (%d named pipes among them) made in %.1f s\n", Rows, Pipes,
                t.elapsed() / 1000.0);

    FileListModel list;
    list.setColumnTitle(QStringLiteral("JPG File(s)"));
    FileListView view(desktop, busy);
    view.setModel(&list);
    bench::ShowAtListSize(view);
    for (const QString& p : rows)
        list.append(p);
    QCoreApplication::processEvents();
    StallMeter stall;

    // A sort as the list makes it (in the background) until the rows stand in their order,
    // then the same order worked out on the window's thread.
    auto measureSort = [&](const char* what, FileListView::RowOrderKind kind, const char* order,
                           const std::function<bool()>& sorting, const char* alone,
                           const std::function<RowOrder(const QStringList&)>& orderOf) {
        stall.start();
        t.restart();
        view.sortRows(kind);
        const double answered = t.elapsed();
        RunUntil([&] { return !sorting(); }, 120000);
        const double sorted = t.elapsed();
        const double worst = stall.stopMs();
        std::printf("%s, %d rows: the click returns after %.0f ms, rows in %s order after %.2f s; "
                    "longest event-loop stall %.1f ms (goal < 100 ms) %s\n",
                    what, Rows, answered, order, sorted / 1000, worst, Verdict(worst));
        t.restart();
        const RowOrder worked = orderOf(list.paths());
        std::printf("  the same %s on the window's thread: the window held %.2f s\n", alone,
                    t.elapsed() / 1000.0);
    };

    // 1. Sort by Date Taken.
    measureSort(
        "Sort by Date Taken", FileListView::RowOrderKind::DateTaken, "date",
        [&] { return view.sortingByDate(); }, "dates read",
        [](const QStringList& rows) { return OrderByDateTaken(rows); });

    // 1b. Sort by Name (the files are looked at to put gone ones last).
    measureSort(
        "Sort by Name", FileListView::RowOrderKind::Name, "name", [&] { return view.sorting(); },
        "order worked out", [](const QStringList& rows) { return OrderByName(rows); });

    // 2. Preview Slideshow.
    {
        stall.start();
        t.restart();
        auto* preview = new SlideshowPreview(list.paths(), 0, 1.0);
        preview->show();
        const double shown = t.elapsed();
        RunUntil([&] { return preview->prepared(); }, 120000);
        const double prepared = t.elapsed();
        const double worst = stall.stopMs();
        std::printf("Preview Slideshow, %d rows: shown after %.0f ms, stage %dx%d known after "
                    "%.2f s; longest event-loop stall %.1f ms (goal < 100 ms) %s\n",
                    Rows, shown, preview->stageSize().width(), preview->stageSize().height(),
                    prepared / 1000, worst, Verdict(worst));
        delete preview;
        t.restart();
        const QSize stage = StageSize(list.paths());
        std::printf("  the same headers read on the window's thread: the window held %.2f s "
                    "(stage %dx%d)\n",
                    t.elapsed() / 1000.0, stage.width(), stage.height());
    }

    // 2b. Stepping the preview through camera-size photos.
    {
        const QImage photo = bench::PhotoLike({6000, 4000}, 9, 40, {24, 16, 40});
        QStringList photos;
        for (int i = 0; i < 3; ++i) {
            photos << dir.filePath(QStringLiteral("BIG%1.jpg").arg(i));
            photo.save(photos.last(), "JPG", 90);
        }
        auto* preview = new SlideshowPreview(photos, 0, std::nullopt);
        preview->show();
        RunUntil([&] { return preview->prepared() && !preview->loading(); }, 60000);
        stall.start();
        t.restart();
        for (int i = 0; i < 9; ++i) {
            preview->step(1);
            RunUntil([&] { return !preview->loading(); }, 60000);
        }
        const double worst = stall.stopMs();
        std::printf("Preview of 6000x4000 photos, 9 steps: %.0f ms a picture; longest event-loop "
                    "stall %.1f ms (goal < 100 ms) %s\n",
                    t.elapsed() / 9.0, worst, Verdict(worst));
        delete preview;
    }

    // 4. The other list actions. Each runs from the event loop while the meter turns, and the
    // loop runs on a while after it, so the stall holds the action and the repaints it causes.
    {
        auto measure = [&](const char* what, const std::function<void()>& action, int after = 300) {
            stall.start();
            RunUntil([] { return false; }, 50);
            double took = 0;
            QTimer::singleShot(0, [&] {
                QElapsedTimer a;
                a.start();
                action();
                took = a.elapsed();
            });
            RunUntil([] { return false; }, after);
            const double worst = stall.stopMs();
            std::printf("%-58s the action %5.0f ms; longest event-loop stall %6.1f ms %s\n", what,
                        took, worst, Verdict(worst));
        };
        std::printf("Other list actions on %lld rows:\n", qlonglong(list.rowCount()));
        measure("  Reverse Order", [&] { view.sortRows(FileListView::RowOrderKind::Reverse); });
        view.setFocus();
        view.selectRow(Rows / 2);
        RunUntil([] { return false; }, 100);
        measure("  Delete (the selected row in the middle)",
                [&] { QTest::keyClick(&view, Qt::Key_Delete); });
        if (list.rowCount() != Rows - 1)
            std::printf("    warning: Delete removed no row\n");
        measure(
            "  Show Thumbnails on", [&] { view.setThumbnailsShown(true); }, 1500);
        measure("  Show Thumbnails off", [&] { view.setThumbnailsShown(false); });
        const QString converter = QStringLiteral(VM_APP_DIR "/jpeg2swf");
        qsizetype checkedAtStop = 0;
        measure(
            "  Remove Files That Are Not JPEG Images, its first 3 s",
            [&] {
                struct Count : ProgressBarControl {
                    qsizetype* done;
                    void setProgressText(const QString& text) override {
                        const QStringList words = text.split(QLatin1Char(' '));
                        if (words.size() > 1)
                            *done = words[1].toLongLong();
                    }
                    void setProgressValue(double) override {}
                } bar;
                bar.done = &checkedAtStop;
                QTimer::singleShot(3000, [] { StopRunningTools(); });
                CheckFiles(desktop, converter, list.paths(), &bar);
            },
            100);
        std::printf("    (%lld files checked when it was stopped)\n", qlonglong(checkedAtStop));
        measure("  Clear List", [&] { ClearList(list, desktop, busy); });
    }

    // 3. Thumbnails with the named pipes in view.
    {
        QStringList top;
        for (int i = 0; i < Pipes; ++i)
            top << rows[i * (Rows / Pipes) + 1];
        list.clear();
        for (const QString& p : top + rows.mid(0, 40))
            list.append(p);
        QCoreApplication::processEvents();
        stall.start();
        t.restart();
        view.setThumbnailsShown(true);
        RunUntil(
            [&] {
                return view.thumbnails()->idle() &&
                       view.thumbnails()->lookup(top[0]) != ThumbnailCache::State::Missing;
            },
            60000);
        const double worst = stall.stopMs();
        std::printf("Thumbnails with %d named pipes in view: every picture or crossed frame after "
                    "%lld ms (pipes unreadable: %s); longest stall %.1f ms %s\n",
                    Pipes, t.elapsed(),
                    view.thumbnails()->lookup(top[0]) == ThumbnailCache::State::Unreadable ? "yes"
                                                                                           : "no",
                    worst, Verdict(worst));
    }
    return 0;
}
