#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "app/MainWindow.h"
#include "extras/Skin.h"
#include "filelist/Samples.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

using namespace vm;

Q_DECLARE_METATYPE(vm::Pointer)

namespace {

class FailingQuestionDesktop : public test::ScriptedDesktop {
public:
    bool askYesNo(const QString&, const QString&) override {
        throw Failure(QStringLiteral("Out of memory"));
    }
};

// A point of the window where the mouse is over the named control itself, not over a
// child of it.
QPoint pointOver(MainWindow& w, const QString& name) {
    if (name == QLatin1String("Form1"))
        return QPoint(3, 3);
    QWidget* c = w.findChild<QWidget*>(name);
    if (!c)
        return {};
    QPoint local = c->rect().center();
    if (name.startsWith(QLatin1String("Frame")))
        local = QPoint(c->width() - 6, c->height() - 4); // the frames' children sit elsewhere
    return c->mapTo(&w, local);
}

QList<QWidget*> colourable(MainWindow& w) {
    return {w.Option1, w.Option2, w.Option3, w.Option4, w.Frame1, w.Frame2, w.Frame5, w.Label1};
}

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

    QTemporaryDir* root_ = nullptr;
    QString app_;

    void nameControls(MainWindow& w) {
        const std::pair<QWidget*, const char*> names[] = {{w.PushButton1, "PushButton1"},
                                                          {w.PushButton2, "PushButton2"},
                                                          {w.PushButton3, "PushButton3"},
                                                          {w.PushButton4, "PushButton4"},
                                                          {w.PushButton5, "PushButton5"},
                                                          {w.PushButton6, "PushButton6"},
                                                          {w.PushButton7, "PushButton7"},
                                                          {w.Label1, "Label1"},
                                                          {w.Option1, "Option1"},
                                                          {w.Option2, "Option2"},
                                                          {w.Option3, "Option3"},
                                                          {w.Option4, "Option4"},
                                                          {w.Text1, "Text1"},
                                                          {w.Text2, "Text2"},
                                                          {w.Frame1, "Frame1"},
                                                          {w.Frame2, "Frame2"},
                                                          {w.Frame5, "Frame5"},
                                                          {w.ProgressBar1, "ProgressBar1"}};
        for (const auto& [widget, name] : names)
            if (widget->objectName().isEmpty())
                widget->setObjectName(QString::fromLatin1(name));
    }

    void moveTo(MainWindow& w, const QString& control) {
        const QPoint p = pointOver(w, control);
        QWidget* under = w.childAt(p);
        QCOMPARE(under ? under->objectName() : QStringLiteral("Form1"), control);
        QTest::mouseMove(&w, p);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }
    void init() {
        root_ = new QTemporaryDir;
        app_ = root_->path() + QStringLiteral("/app");
        QDir().mkpath(app_);
        SetApplicationFolder(app_);
    }
    void cleanup() {
        SetApplicationFolder({});
        delete root_;
    }

    void hoverSetsTheWindowPointer_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<vm::Pointer>("before");
        QTest::addColumn<vm::Pointer>("after");
        for (int i = 1; i <= 7; ++i)
            QTest::addRow("PushButton%d", i)
                << QStringLiteral("PushButton%1").arg(i) << Pointer::Default << Pointer::Custom;
        for (const char* c : {"Form1", "Label1", "Option1", "Option2", "Text1", "Text2", "Frame1",
                              "Frame2", "Frame5"})
            QTest::newRow(c) << QString::fromLatin1(c) << Pointer::Custom << Pointer::Default;
        for (const char* c : {"Option3", "Option4", "ProgressBar1"}) {
            QTest::addRow("%s leaves the hand", c)
                << QString::fromLatin1(c) << Pointer::Custom << Pointer::Custom;
            QTest::addRow("%s leaves the default", c)
                << QString::fromLatin1(c) << Pointer::Default << Pointer::Default;
        }
    }
    void hoverSetsTheWindowPointer() {
        QFETCH(QString, control);
        QFETCH(vm::Pointer, before);
        QFETCH(vm::Pointer, after);
        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(d, s);
        nameControls(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        d.setPointer(before);
        moveTo(w, control);
        QCOMPARE(d.pointer(), after);
    }

    void busyPointerIsNeverReplaced() {
        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(d, s);
        nameControls(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        d.setPointer(Pointer::Wait);
        for (const char* c : {"PushButton1", "PushButton2", "PushButton5", "Form1", "Frame1",
                              "Text1", "Label1", "Option1"})
            moveTo(w, QString::fromLatin1(c));
        QCOMPARE(d.pointer(), Pointer::Wait);
        QCOMPARE(d.pointerHistory, QList<Pointer>{Pointer::Wait});
    }

    // A disabled control takes no mouse moves; its enabled container answers them.
    void disabledOutputFolderGroupAnswersThroughItsFrame() {
        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(d, s);
        nameControls(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Frame2->setEnabled(false);
        d.setPointer(Pointer::Custom);
        moveTo(w, QStringLiteral("PushButton2"));
        QCOMPARE(d.pointer(), Pointer::Default);
    }

    // With the real desktop, what shows over a push button is the hand of HAND-M.CUR, and
    // the arrow again over the frames.
    void realDesktopShowsTheHandOverAButton() {
        const QString cursorFile = test::BuildAppFolder() + QStringLiteral("/HAND-M.CUR");
        QVERIFY(QFile::exists(cursorFile));
        QtDesktop desktop;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(desktop, s);
        nameControls(w);
        desktop.setWindow(&w);
        desktop.loadCustomPointer(cursorFile);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        moveTo(w, QStringLiteral("PushButton3"));
        QCOMPARE(desktop.pointer(), Pointer::Custom);
        const QCursor overButton = w.PushButton3->cursor();
        QCOMPARE(overButton.shape(), Qt::BitmapCursor);
        QCOMPARE(overButton.pixmap().size(), QSize(32, 32));
        QCOMPARE(overButton.hotSpot(), QPoint(8, 0)); // the fingertip, as the file says

        moveTo(w, QStringLiteral("Frame1"));
        QCOMPARE(desktop.pointer(), Pointer::Default);
        QCOMPARE(w.PushButton3->cursor().shape(), Qt::ArrowCursor);
    }

    void skinColours_data() {
        QTest::addColumn<QString>("skinPath"); // what lies at x/o.cjs
        QTest::addColumn<bool>("skinned");
        QTest::newRow("no skin file") << QString() << false;
        QTest::newRow("ordinary file") << QStringLiteral("file") << true;
        QTest::newRow("a folder of that name") << QStringLiteral("folder") << false;
        QTest::newRow("link to a folder") << QStringLiteral("link to folder") << false;
    }
    void skinColours() {
        QFETCH(QString, skinPath);
        QFETCH(bool, skinned);
        const QString skin = app_ + QStringLiteral("/x/o.cjs");
        QDir().mkpath(app_ + QStringLiteral("/x"));
        if (skinPath == QLatin1String("file"))
            test::WriteFile(skin, "skin");
        else if (skinPath == QLatin1String("folder"))
            QDir().mkpath(skin);
        else if (skinPath == QLatin1String("link to folder"))
            QVERIFY(QFile::link(app_, skin));

        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(d, s);
        nameControls(w);
        const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
        QVERIFY2(buttonFace != PlainBackground, "the two colours must differ to tell them apart");
        ApplySkin(&w, colourable(w));
        const QColor expected = skinned ? buttonFace : PlainBackground;
        QCOMPARE(BackgroundOf(&w), expected);
        for (QWidget* c : colourable(w))
            QCOMPARE(BackgroundOf(c), expected);

        // What is painted: the window's background and the inside of a frame.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // The style shades a frame's inside very lightly (a few steps of 255).
        QList<std::pair<QString, QPoint>> spots;
        for (const char* c : {"Form1", "Frame1", "Frame5"})
            spots << std::pair{QString::fromLatin1(c),
                               pointOver(w, QString::fromLatin1(c)) - QPoint(2, 2)};
        for (QWidget* c : {static_cast<QWidget*>(w.Option1), static_cast<QWidget*>(w.Option3),
                           static_cast<QWidget*>(w.Label1)}) // right of their captions
            spots << std::pair{c->objectName(),
                               c->mapTo(&w, QPoint(c->width() - 3, c->height() / 2))};
        for (const auto& [name, p] : spots) {
            const QColor painted(shot.pixel(p * ratio));
            QVERIFY2(std::abs(painted.red() - expected.red()) <= 4 &&
                         std::abs(painted.green() - expected.green()) <= 4 &&
                         std::abs(painted.blue() - expected.blue()) <= 4,
                     qPrintable(QStringLiteral("%1 painted %2, expected %3")
                                    .arg(name, painted.name(), expected.name())));
        }
        // Text boxes keep their own colour.
        QCOMPARE(w.Text1->palette().color(QPalette::Base),
                 QApplication::palette(w.Text1).color(QPalette::Base));
    }

    void sampleButtonLoadsTheSamples() {
        const QString a = test::WriteFile(app_ + QStringLiteral("/Samples/a.jpg"), "a");
        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        BuildSampleRecord(s, d);
        MainWindow w(d, s);
        d.yesNoAnswers << true;
        w.PushButton7->click();
        QCOMPARE(w.fileList().paths(), QStringList{a});
        QCOMPARE(d.opened, QStringList{QLatin1Char('"') + app_ + QStringLiteral("/Samples/\"")});
        QCOMPARE(d.messages(), QStringList());
    }

    void sampleButtonReportsAFailureAndKeepsTheRowsAdded() {
        const QString a = test::WriteFile(app_ + QStringLiteral("/Samples/a.jpg"), "a");
        FailingQuestionDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        BuildSampleRecord(s, d);
        MainWindow w(d, s);
        w.PushButton7->click();
        QCOMPARE(w.fileList().paths(), QStringList{a});
        QCOMPARE(d.messages().size(), 1);
        QVERIFY(d.messages()[0].startsWith(
            QStringLiteral("Out of memory\r\nin Kestrowin2021/08/31.Form1.PushButton7_Click at "
                           "line 100\r\r")));
        QVERIFY(d.opened.isEmpty());
    }

    void helpButtonAsksAndOpensThePlayerPage() {
        test::ScriptedDesktop d;
        SettingsStore s(root_->path() + QStringLiteral("/s.conf"));
        MainWindow w(d, s);
        d.yesNoAnswers << false << true;
        w.PushButton1->click();
        QVERIFY(d.opened.isEmpty());
        w.PushButton1->click();
        QCOMPARE(d.boxesOfKind(test::Box::YesNo).size(), 2);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0], QStringLiteral("\"https://ruffle.rs/#downloads\""));

        FailingQuestionDesktop failing;
        MainWindow w2(failing, s);
        w2.PushButton1->click();
        QCOMPARE(failing.messages().size(), 1);
        QVERIFY(failing.messages()[0].contains(
            QStringLiteral("\r\nin Kestrowin2021/08/31.Form1.PushButton1_Click at line 100\r\r")));
        QVERIFY(failing.opened.isEmpty());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_windowextras.moc"
