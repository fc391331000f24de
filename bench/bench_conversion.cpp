// Conversion run benchmark: one to one over 200 small JPEGs and many to one over 20, run
// through the "Start Converting" handler of a real main window with the real desktop
// (boxes recorded instead of shown). Prints the time per row beyond the converter's own
// time, which is measured by starting the converter the same way and blocking on it.
//
//   bench_conversion [converter]   default: the build's jpeg2swf, then a shell stand-in

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "platform/AppInfo.h"
#include "platform/QtDesktop.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

using namespace vm;

namespace {

class BenchDesktop : public QtDesktop {
public:
    QStringList boxes;
    void messageBox(const QString& text, const QString&, BoxIcon, const QString&) override {
        boxes << text;
    }
    int messageBoxWithButtons(const QString& text, const QString&, const QStringList&, BoxIcon,
                              const QString&) override {
        boxes << text;
        return -1; // OK
    }
};

QStringList MakeJpegs(const QString& folder, int n) {
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        QPainter(&image).drawText(4, 30, QString::number(i));
        const QString path = QStringLiteral("%1/img%2.jpg").arg(folder).arg(i, 3, 10, QChar('0'));
        image.save(path, "JPG", 80);
        paths << path;
    }
    return paths;
}

// The converter's own time: started the same way, the caller blocking until it ends.
double ConverterSeconds(const QString& program, const QList<QStringList>& calls) {
    QElapsedTimer t;
    t.start();
    for (const QStringList& args : calls) {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, args);
        p.waitForFinished(-1);
    }
    return t.nsecsElapsed() / 1e9;
}

double RunSeconds(MainWindow& w) {
    QElapsedTimer t;
    t.start();
    w.PushButton5_Click();
    return t.nsecsElapsed() / 1e9;
}

void Bench(const QString& appFolder, const QString& label) {
    const QString converter = appFolder + QStringLiteral("/jpeg2swf");
    SetApplicationFolder(appFolder);
    QTemporaryDir images, out;
    const QStringList jpegs = MakeJpegs(images.path(), 200);

    BenchDesktop desktop;
    SettingsStore settings;
    MainWindow w(desktop, settings);
    desktop.setWindow(&w);
    w.show();
    // The panel's controls, by their form names.
    auto option = [&w](const char* name) { return w.findChild<QRadioButton*>(name); };
    auto box = [&w](const char* name) { return w.findChild<QLineEdit*>(name); };
    option("Option3")->setChecked(true);
    box("Text2")->setText(out.path() + QStringLiteral("/"));

    // One to one over 200.
    for (const QString& j : jpegs)
        w.fileList().append(j);
    option("Option2")->setChecked(true);
    QList<QStringList> calls;
    for (const QString& j : jpegs)
        calls << QStringList{j, QStringLiteral("-o"),
                             out.path() + "/" + QFileInfo(j).completeBaseName() + ".swf"};
    const double own = ConverterSeconds(converter, calls);
    const double run = RunSeconds(w);
    const int made = int(QDir(out.path()).entryList({"*.swf"}, QDir::Files).size());
    std::printf("%s, one to one, %d rows: run %.3f s, converter alone %.3f s, "
                "beyond the converter %.2f ms per row (%d movies written; %s)\n",
                qPrintable(label), int(jpegs.size()), run, own, (run - own) / jpegs.size() * 1000,
                made, qPrintable(desktop.boxes.value(0).left(40).replace('\r', ' ')));

    // Many to one over 20, a second per row by intent.
    desktop.boxes.clear();
    w.fileList().clear();
    const QStringList twenty = jpegs.mid(0, 20);
    for (const QString& j : twenty)
        w.fileList().append(j);
    option("Option1")->setChecked(true);
    box("Text1")->setText(QStringLiteral("1"));
    const double ownMany = ConverterSeconds(
        converter, {QStringList{"-r", "1"} + twenty + QStringList{"-o", out.path() + "/m.swf"}});
    const double runMany = RunSeconds(w);
    std::printf("%s, many to one, %d rows: run %.3f s, converter alone %.3f s, "
                "per row %.2f ms = 1000 ms shown + %.2f ms (%s)\n",
                qPrintable(label), int(twenty.size()), runMany, ownMany,
                (runMany - ownMany) / twenty.size() * 1000,
                ((runMany - ownMany) / twenty.size() - 1.0) * 1000,
                qPrintable(desktop.boxes.value(0).left(40).replace('\r', ' ')));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    bench::Application app(argc, argv);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    if (argc > 1) {
        Bench(QFileInfo(QString::fromLocal8Bit(argv[1])).absolutePath(),
              QString::fromLocal8Bit(argv[1]));
        return 0;
    }
    Bench(QString::fromUtf8(VM_APP_DIR), QStringLiteral("build's jpeg2swf"));

    // A stand-in that only writes its output: what remains is the run's own cost.
    QTemporaryDir standIn;
    const QString script = standIn.path() + QStringLiteral("/jpeg2swf");
    QFile f(script);
    if (f.open(QIODevice::WriteOnly)) {
        f.write("#!/bin/sh\nout=; prev=\n"
                "for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                "printf SWF > \"$out\"\n");
        f.close();
    }
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    Bench(standIn.path(), QStringLiteral("shell stand-in"));
    return 0;
}
