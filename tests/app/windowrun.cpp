// The buttons of the main window: "Add JPG File(s)" and "Start Converting" through the
// window's own controls; and closing the window while a conversion waits for the converter,
// which ends the program at once: exit code 0, no crash, no further box, the handler never
// resumes, and the converter ends with it. That window runs in a child process (this program
// started again with --child).
#include "ConvertTestSupport.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "platform/AppInfo.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstring>

using namespace vm;
using namespace vm::test;

namespace {
void Say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// argv: --child <application folder> <image>
int Child(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString appFolder = QString::fromLocal8Bit(argv[2]);
    // The program ends with _exit, so its settings live in the parent's folder, which goes
    // when the parent is done.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, appFolder);
    QStandardPaths::setTestModeEnabled(true);
    const QString image = QString::fromLocal8Bit(argv[3]);
    SetApplicationFolder(appFolder);
    ScriptedDesktop d;
    d.onBox = [](const Box& b) { Say("BOX " + b.text); };
    SettingsStore settings;
    MainWindow w(d, settings);
    w.show();
    w.fileList().append(image);
    test::Option2(w)->setChecked(true);
    test::Option4(w)->setChecked(true);
    bool closing = false;
    d.onYield = [&] {
        if (!closing && QFile::exists(appFolder + "/started")) {
            closing = true;
            Say("CLOSING");
            w.close();
            Say("STILL HERE");
        }
    };
    QTimer::singleShot(0, &w, [&] {
        test::PushButton5(w)->click();
        Say("HANDLER RETURNED");
    });
    const int code = app.exec();
    Say("EVENT LOOP ENDED");
    return code;
}
} // namespace

class TestWindowRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseTemporarySettings(); }

    void buttonsAddAndConvertThroughTheWindowsControls() {
        QTemporaryDir app, img, out;
        WriteConverter(app.path());
        SetApplicationFolder(app.path());
        const QString a = WriteFile(img.filePath("a.jpg"), "JPEG");
        const QString b = WriteFile(img.filePath("b.jpg"), "JPEG");
        ScriptedDesktop d;
        SettingsStore settings;
        MainWindow w(d, settings);
        w.show();
        d.fileAnswers.enqueue({{a, b}, false});
        test::PushButton3(w)->click();
        QCOMPARE(w.fileList().paths(), (QStringList{a, b}));

        test::Option1(w)->setChecked(true);
        test::Text1(w)->setText("2");
        test::Option3(w)->setChecked(true);
        test::Text2(w)->setText(out.path() + "/");
        test::PushButton5(w)->click();
        const QString movie = out.filePath("output.swf");
        QCOMPARE(d.messages(), QStringList{"Done.\r\rSWF file created: " + movie});
        QCOMPARE(ConverterCalls(app.path()),
                 (QList<QStringList>{{"-r", "0.5", "--skip-bad", "-o", movie, "--", a, b}}));
        QCOMPARE(test::ProgressBar1(w)->caption(), QString("Progress Bar"));
        QCOMPARE(test::ProgressBar1(w)->progress(), 0.0);
        QCOMPARE(d.pointer(), Pointer::Default);
        QVERIFY(!w.conversionBusy());

        d.clear();
        test::Option2(w)->setChecked(true);
        test::Option4(w)->setChecked(true);
        test::PushButton5(w)->click();
        QCOMPARE(d.messages(),
                 QStringList{"Done.\r\rOutput SWF files are located in folder of original files"});
        QCOMPARE(ConverterCalls(app.path()).mid(1),
                 (QList<QStringList>{{"-o", img.filePath("a.swf"), "--", a},
                                     {"-o", img.filePath("b.swf"), "--", b}}));
        SetApplicationFolder({});
    }

    // "Add All" pressed while a conversion waits: the walk ends, the conversion still runs,
    // and Delete and "Clear List" leave its rows alone until it has ended.
    void aWalkDuringAConversionKeepsTheRowsInPlace() {
        QTemporaryDir app, img, card, out;
        WriteConverter(app.path());
        SetApplicationFolder(app.path());
        const QString a = WriteFile(img.filePath("a.jpg"), "JPEG");
        const QString b = WriteFile(img.filePath("b.jpg"), "JPEG");
        const QString c = WriteFile(card.filePath("DCIM/100CANON/IMG_0001.JPG"), "JPEG");
        ScriptedDesktop d;
        SettingsStore settings;
        MainWindow w(d, settings);
        w.show();
        w.fileList().append(a);
        w.fileList().append(b);
        test::Option1(w)->setChecked(true);
        test::Text1(w)->setText("1");
        test::Option3(w)->setChecked(true);
        test::Text2(w)->setText(out.path() + "/");
        QStringList duringRun;
        bool walked = false;
        d.onYield = [&] {
            if (walked || !d.isBusy())
                return;
            walked = true;
            d.inputAnswers << "jpg";
            d.folderAnswers << card.path();
            test::PushButton4(w)->click();
            duringRun << (d.pointer() == Pointer::Wait ? "wait" : "default");
            test::ListView1(w)->selectRow(0);
            QTest::keyClick(test::ListView1(w), Qt::Key_Delete);
            test::PushButton6(w)->click();
            duringRun << w.fileList().paths();
        };
        test::PushButton5(w)->click();
        QVERIFY(walked);
        QCOMPARE(duringRun, (QStringList{"wait", a, b, c}));
        const QString movie = out.filePath("output.swf");
        QCOMPARE(ConverterCalls(app.path()),
                 (QList<QStringList>{{"-r", "1", "--skip-bad", "-o", movie, "--", a, b}}));
        QCOMPARE(d.messages(), QStringList{"Done.\r\rSWF file created: " + movie});
        QCOMPARE(d.pointer(), Pointer::Default);
        // Both have ended: the rows may go.
        test::ListView1(w)->selectRow(0);
        QTest::keyClick(test::ListView1(w), Qt::Key_Delete);
        QCOMPARE(w.fileList().paths(), (QStringList{b, c}));
        test::PushButton6(w)->click();
        QCOMPARE(w.fileList().rowCount(), 0);
        SetApplicationFolder({});
    }

    // The converter ends with the program: asked to stop, or killed when it does not listen;
    // the movie it was making never appears.
    void closingEndsTheProgramAtOnce_data() {
        QTest::addColumn<QString>("ignore");
        QTest::newRow("the converter stops when asked") << "";
        QTest::newRow("the converter does not listen") << "trap '' TERM\n";
    }
    void closingEndsTheProgramAtOnce() {
        QFETCH(QString, ignore);
        QTemporaryDir app, img;
        const QString release = app.filePath("release");
        WriteConverter(app.path(),
                       ignore + QString("echo $$ > '%1/pid'; touch '%1/started'\n"
                                        "i=0; while [ ! -e '%2' ] && [ $i -lt 600 ]; do "
                                        "sleep 0.05; i=$((i+1)); done\nWRITE")
                                    .arg(app.path(), release));
        const QString image = WriteFile(img.filePath("a.jpg"), "JPEG");
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--child", app.path(), image});
        child.start();
        QVERIFY(child.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(out, QString("CLOSING\n"));

        // The converter had started, and has ended with the program.
        QVERIFY(QFile::exists(app.filePath("started")));
        QFile pidFile(app.filePath("pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toLong());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid, 0) != 0, 5000);
        // Nothing goes on to write the movie.
        WriteFile(release, {});
        QTest::qWait(300);
        QVERIFY(!QFile::exists(img.filePath("a.swf")));
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv);
    QApplication app(argc, argv);
    TestWindowRun test;
    return QTest::qExec(&test, argc, argv);
}

#include "windowrun.moc"
