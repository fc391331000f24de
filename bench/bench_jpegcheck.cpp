// "Remove Files That Are Not JPEG Images" on a camera card: 211 photos of 4000x3000 checked
//  1. by one `jpeg2swf --check` of every file (what the window ran before: one process);
//  2. by the window's check (CheckFiles): batches in as many processes at a time as the
//     machine has cores, the bar counting the files;
//  3. by the window's check with one process at a time (the cost of cutting into batches);
// each the best of REPS runs (default 3), wall time and the converters' processor time. Then
// the same card with 21 of its files cut off or not JPEG: what the check finds.
// The files are written into a temporary folder first (and so sit in the page cache).

#include "BenchSupport.h"
#include "convert/JpegCheck.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

using namespace vm;

namespace {

constexpr int Photos = 211;

// Processor time of the ended child processes so far, in seconds.
double ChildrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Figure {
    double wall = 1e9;
    double cpu = 0;
};

// The best of the runs by wall time, with the processor time of that run.
Figure Best(int reps, const std::function<void()>& run) {
    Figure best;
    for (int i = 0; i < reps; ++i) {
        const double cpu0 = ChildrenCpu();
        QElapsedTimer t;
        t.start();
        run();
        const double wall = t.nsecsElapsed() / 1e9;
        if (wall < best.wall)
            best = {wall, ChildrenCpu() - cpu0};
    }
    return best;
}

class CountingBar : public ProgressBarControl {
public:
    int updates = 0;
    QString last;
    void setProgressText(const QString& text) override {
        ++updates;
        last = text;
    }
    void setProgressValue(double) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    bench::Application app(argc, argv);
    const int reps = std::max(
        1, qEnvironmentVariableIntValue("REPS") > 0 ? qEnvironmentVariableIntValue("REPS") : 3);
    const QString converter = QStringLiteral(VM_APP_DIR "/jpeg2swf");
    QtDesktop desktop;
    QTemporaryDir dir;
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average %.2f %.2f %.2f; %d cores (QThread::idealThreadCount)\n", load[0],
                    load[1], load[2], QThread::idealThreadCount());

    // A photo-like 4000x3000 picture (gradients under grain), encoded once, written 211 times.
    QElapsedTimer t;
    t.start();
    const QImage picture = bench::PhotoLike({4000, 3000}, 11, 24);
    const QString first = dir.filePath(QStringLiteral("IMG_0001.JPG"));
    if (!picture.save(first, "JPG", 92)) {
        std::printf("cannot write %s\n", qPrintable(first));
        return 1;
    }
    QFile f(first);
    f.open(QIODevice::ReadOnly);
    const QByteArray photo = f.readAll();
    f.close();
    QStringList files{first};
    for (int i = 2; i <= Photos; ++i) {
        const QString p =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        QFile out(p);
        if (!out.open(QIODevice::WriteOnly) || out.write(photo) != photo.size()) {
            std::printf("cannot write %s\n", qPrintable(p));
            return 1;
        }
        files << p;
    }
    std::printf("made %d photos of 4000x3000 (%.1f MB each) in %.1f s; best of %d runs each\n",
                Photos, photo.size() / 1e6, t.elapsed() / 1000.0, reps);

    // One `CONVERTER --check` of every file: its wall time and processor time.
    const auto OneCheck = [&](const QString& conv) {
        return Best(reps, [&] {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(conv, QStringList{QStringLiteral("--check"), QStringLiteral("--")} + files);
            p.waitForFinished(-1);
            if (p.exitCode() != 0)
                std::printf("  %s --check ended with %d: %s\n", qPrintable(conv), p.exitCode(),
                            p.readAll().left(300).constData());
        });
    };
    const Figure one = OneCheck(converter);
    std::printf("one jpeg2swf --check of all %d files:      %6.2f s (converter cpu %.2f s, "
                "%.1f ms a photo)\n",
                Photos, one.wall, one.cpu, one.cpu * 1000 / Photos);
    // Another build of the converter (say an older one) for comparison: BENCH_REFERENCE_JPEG2SWF.
    const QString reference = qEnvironmentVariable("BENCH_REFERENCE_JPEG2SWF");
    Figure before;
    if (!reference.isEmpty()) {
        before = OneCheck(reference);
        std::printf("one --check by %s: %6.2f s (converter cpu %.2f s, %.1f ms a photo)\n",
                    qPrintable(reference), before.wall, before.cpu, before.cpu * 1000 / Photos);
    }

    CountingBar bar;
    for (const int workers : {0, 1}) {
        CheckOutcome outcome;
        const Figure window = Best(reps, [&] {
            bar.updates = 0;
            outcome = CheckFiles(desktop, converter, files, &bar, workers);
        });
        const int processes = workers > 0 ? workers : QThread::idealThreadCount();
        std::printf(
            "window's check, %d process(es) at a time: %6.2f s (converter cpu %.2f s), "
            "%lld batches, bar moved %d times to \"%s\", %lld refused%s\n",
            processes, window.wall, window.cpu, qlonglong(CheckBatches(files, processes).size()),
            bar.updates, qPrintable(bar.last), qlonglong(outcome.failures.size()),
            outcome.checked ? "" : qPrintable(QStringLiteral(", FAILED: ") + outcome.error));
        if (workers == 0) {
            std::printf("  one --check / window's check: %.2fx; no check beats the converters' "
                        "processor time spread over every core: %.2f s here (one --check "
                        "already checks two files at a time)\n",
                        one.wall / window.wall, window.cpu / QThread::idealThreadCount());
            if (!reference.isEmpty())
                std::printf("  window's check / one --check by the reference: %.2f (goal: about "
                            "0.5)\n",
                            window.wall / before.wall);
        }
    }

    // Every tenth file cut off or not a JPEG image.
    for (int i = 0; i < files.size(); i += 10) {
        QFile out(files[i]);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(i % 20 == 0 ? photo.left(photo.size() / 2) : QByteArray("holiday notes\n"));
    }
    CheckOutcome outcome;
    const Figure bad = Best(1, [&] { outcome = CheckFiles(desktop, converter, files, &bar); });
    std::printf("window's check with %lld bad files among them: %6.2f s, %lld refused\n",
                qlonglong((files.size() + 9) / 10), bad.wall, qlonglong(outcome.failures.size()));
    return 0;
}
