// How long the sample record takes to build and to load for folders of many samples, with
// the real desktop yielding to the event loop once per byte while a window is shown.

#include "app/MainWindow.h"
#include "filelist/Samples.h"
#include "fs/DirectoryWalker.h"
#include "platform/AppInfo.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// The real desktop, except that the closing question is answered No at once.
class Desktop : public vm::QtDesktop {
public:
    bool askYesNo(const QString&, const QString&, vm::Answer) override { return false; }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QTemporaryDir root;
    Desktop desktop;
    vm::SettingsStore settings(root.filePath(QStringLiteral("settings.conf")));
    vm::MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    window.show();
    QCoreApplication::processEvents();

    std::printf("%8s %8s %10s %10s %12s %10s\n", "samples", "bytes", "build ms", "load ms",
                "scramble ms", "list ms");
    for (int count : {10, 100, 400, 1000}) {
        const QString folder = root.filePath(QStringLiteral("app%1").arg(count));
        QDir().mkpath(folder + QStringLiteral("/Samples"));
        for (int i = 0; i < count; ++i) {
            QFile f(
                folder +
                QStringLiteral("/Samples/holiday picture %1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
        }
        vm::SetApplicationFolder(folder);
        settings.write(vm::setting::Snapshot, QString());
        QElapsedTimer t;
        t.start();
        vm::BuildSampleRecord(settings, desktop);
        const double buildMs = t.nsecsElapsed() / 1e6;
        const qsizetype bytes = settings.read(vm::setting::Snapshot).size();
        window.fileList().clear();
        t.restart();
        vm::LoadSampleFiles(window.fileList(), settings, desktop);
        const double loadMs = t.nsecsElapsed() / 1e6;
        // The two parts of a build: listing the folder and scrambling the record.
        t.restart();
        const QStringList names =
            vm::ListFolderFiles(folder + QStringLiteral("/Samples"), QStringLiteral("*.*"));
        const double listMs = t.nsecsElapsed() / 1e6;
        const QString record = vm::UnscrambleText(settings.read(vm::setting::Snapshot),
                                                  QString::fromLatin1(vm::ScrambleKey), desktop);
        t.restart();
        vm::ScrambleText(record, QString::fromLatin1(vm::ScrambleKey), desktop);
        const double scrambleMs = t.nsecsElapsed() / 1e6;
        std::printf("%8d %8lld %10.1f %10.1f %12.1f %10.1f\n", count, qint64(bytes), buildMs,
                    loadMs, scrambleMs, listMs);
    }
    return 0;
}
