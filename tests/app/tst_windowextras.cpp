/*
 * Tests how the main window behaves apart from its layout: the pointer it asks the desktop for as
 * the mouse moves over each control, the wait pointer and the progress captions while files that
 * are not JPEG images are removed, the skin colours, and the Samples and help buttons, including
 * when the desktop throws. Each test builds its own window over a scripted or recording desktop,
 * with a settings file in a fresh temporary folder. init makes that folder the application folder
 * and cleanup clears it. Mouse moves go through moveTo, which first checks that the point lands on
 * the named control, so a layout change fails there rather than showing up as a wrong pointer.
 */
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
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
#include <QTimer>
#include <cstdlib>

using namespace vm;

// Lets vm::Pointer serve as a column type in the QTest data tables and in QFETCH.
Q_DECLARE_METATYPE(vm::Pointer)

namespace {

// A scripted desktop whose yes/no question throws Failure, so a test can see how a button's
// handler reports an exception raised partway through a click.
class FailingQuestionDesktop : public test::ScriptedDesktop {
public:
    bool askYesNo(const QString&, const QString&, Answer) override {
        throw Failure(QStringLiteral("Out of memory"));
    }
};

// A point of the window where the mouse is over the named control itself, not over a
// child of it.
QPoint PointOver(MainWindow& w, const QString& name) {
    // Form1 is the window itself; moveTo then checks that childAt finds no child at this corner
    // point.
    if (name == QLatin1String("Form1"))
        return QPoint(3, 3);
    QWidget* c = w.findChild<QWidget*>(name);
    // An unknown name gives the point (0, 0).
    if (!c)
        return {};
    QPoint local = c->rect().center();
    if (name.startsWith(QLatin1String("Frame")))
        local = QPoint(c->width() - 6, c->height() - 4); // the frames' children sit elsewhere
    // The point is mapped into window coordinates because moveTo passes it to childAt and
    // mouseMove on the window.
    return c->mapTo(&w, local);
}

// The background a control shows: what ApplyPlainColours and ApplySkin set.
QColor BackgroundOf(const QWidget* w) {
    // Reads the colour of the widget's own background role rather than a fixed role, so labels and
    // option buttons are judged by the role they actually paint with.
    return w->palette().color(w->backgroundRole());
}

// The controls that skinColours hands to ApplySkin and then checks; the text boxes are left out,
// and the test checks separately that they keep their own colour.
QList<QWidget*> Colourable(MainWindow& w) {
    return {test::Option1(w), test::Option2(w), test::Option3(w), test::Option4(w),
            test::Frame1(w),  test::Frame2(w),  test::Frame5(w),  test::Label1(w)};
}

// The real desktop with its boxes recorded instead of shown.
class BoxRecordingDesktop : public QtDesktop {
public:
    QStringList texts;
    QStringList details;
    // The caption and icon are dropped and nothing is shown, so the test never blocks; texts[i]
    // and details[i] always come from the same box.
    void messageBox(const QString& text, const QString&, BoxIcon, const QString& more) override {
        texts << text;
        details << more;
    }
};

// A main window on a scripted desktop, its settings in the given file.
struct ScriptedWindow {
    test::ScriptedDesktop d;
    SettingsStore s;
    // Members are built in declaration order, so d and s exist before the window takes references
    // to them, and the window is destroyed before either of them.
    MainWindow w{d, s};
    explicit ScriptedWindow(const QString& storeFile) : s(storeFile) {}
};

} // namespace

class TestWindow : public QObject {
    Q_OBJECT

    QTemporaryDir* root_ = nullptr;
    // The per-test application folder, inside root_.
    QString app_;

    QString storeFile() const { return root_->path() + QStringLiteral("/s.conf"); }

    void moveTo(MainWindow& w, const QString& control) {
        const QPoint p = PointOver(w, control);
        QWidget* under = w.childAt(p);
        // Fails at once if another widget covers the point; a null child means the window itself.
        QCOMPARE(under ? under->objectName() : QStringLiteral("Form1"), control);
        QTest::mouseMove(&w, p);
        // Lets the window handle the move before the caller reads the pointer.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }
    void init() {
        // A new folder for each test function and each data row, so files and settings never carry
        // over from one test to the next.
        root_ = new QTemporaryDir;
        app_ = root_->path() + QStringLiteral("/app");
        QDir().mkpath(app_);
        SetApplicationFolder(app_);
    }
    void cleanup() {
        // The application folder is cleared before its directory is deleted.
        SetApplicationFolder({});
        delete root_;
    }

    // Push buttons turn Default into Custom, plain surfaces turn Custom into Default, and Option3,
    // Option4 and ProgressBar1 leave whichever pointer was set, so those three are tried from both
    // starting pointers.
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
        ScriptedWindow window(storeFile());
        auto& [d, s, w] = window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The starting pointer is set directly, so the result shows only what hovering this one
        // control did.
        d.setPointer(before);
        moveTo(w, control);
        QCOMPARE(d.pointer(), after);
    }

    void busyPointerIsNeverReplaced() {
        ScriptedWindow window(storeFile());
        auto& [d, s, w] = window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        d.setPointer(Pointer::Wait);
        for (const char* c : {"PushButton1", "PushButton2", "PushButton5", "Form1", "Frame1",
                              "Text1", "Label1", "Option1"})
            moveTo(w, QString::fromLatin1(c));
        QCOMPARE(d.pointer(), Pointer::Wait);
        // A history holding only the initial Wait shows that no move set any pointer at all, not
        // merely that the pointer ended as Wait.
        QCOMPARE(d.pointerHistory, QList<Pointer>{Pointer::Wait});
    }

    // A disabled control takes no mouse moves; its enabled container answers them.
    void disabledOutputFolderGroupAnswersThroughItsFrame() {
        ScriptedWindow window(storeFile());
        auto& [d, s, w] = window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // childAt still finds the disabled button, so moveTo's check passes, yet the pointer comes
        // out Default, as over a frame, instead of Custom, as over a button.
        test::Frame2(w)->setEnabled(false);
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
        SettingsStore s(storeFile());
        MainWindow w(desktop, s);
        // The desktop is given the window and the cursor file before the window is shown.
        desktop.setWindow(&w);
        desktop.loadCustomPointer(cursorFile);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        moveTo(w, QStringLiteral("PushButton3"));
        QCOMPARE(desktop.pointer(), Pointer::Custom);
        // The hand is set on the button itself as a 32x32 bitmap cursor.
        const QCursor overButton = test::PushButton3(w)->cursor();
        QCOMPARE(overButton.shape(), Qt::BitmapCursor);
        QCOMPARE(overButton.pixmap().size(), QSize(32, 32));
        QCOMPARE(overButton.hotSpot(), QPoint(8, 0)); // the fingertip, as the file says

        moveTo(w, QStringLiteral("Frame1"));
        QCOMPARE(desktop.pointer(), Pointer::Default);
        // Once the mouse is over the frame, the button's own cursor is back to the arrow.
        QCOMPARE(test::PushButton3(w)->cursor().shape(), Qt::ArrowCursor);
    }

    // "Remove Files That Are Not JPEG Images" with the real converter: while it checks, the
    // bar counts the files checked and the wait pointer shows over the whole window, over
    // the list's rows and the text boxes too; then the bad rows go and the box tells them.
    void removingNonJpegFilesShowsItWorks() {
        // The real converter is linked into the application folder under the name jpeg2swf.
        QVERIFY(QFile::link(test::Jpeg2SwfPath(), app_ + QStringLiteral("/jpeg2swf")));
        QFile sample(test::BuildAppFolder() + QStringLiteral("/Samples/sample01.jpg"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray photo = sample.readAll();
        const QString folder = root_->path() + QStringLiteral("/DCIM/100CANON/");
        QDir().mkpath(folder);
        QStringList rows, good;
        for (int i = 1; i <= 40; ++i) {
            const QString name = folder + QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
            // Of the 40 files, i%10==3 gives XMP files (3, 13, 23, 33) and i%10==7 gives truncated
            // JPEGs (7, 17, 27, 37): 8 bad files and 32 good ones, with good kept in list order.
            if (i % 10 == 3)
                rows << test::WriteFile(name + QStringLiteral(".XMP"), "<x:xmpmeta/>");
            else if (i % 10 == 7)
                rows << test::WriteFile(name + QStringLiteral(".JPG"),
                                        photo.left(photo.size() / 2));
            else
                good << (rows << test::WriteFile(name + QStringLiteral(".JPG"), photo)).last();
        }
        BoxRecordingDesktop desktop;
        SettingsStore s(storeFile());
        MainWindow w(desktop, s);
        desktop.setWindow(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QString& row : rows)
            w.fileList().append(row);
        QCOMPARE(w.fileList().rowCount(), 40);

        QStringList captions;
        QList<Qt::CursorShape> overRows, overText;
        QTimer look;
        // A zero-interval timer fires whenever the event loop runs during the check; it samples
        // only while Wait is set and records a caption only when it changes.
        look.setInterval(0);
        connect(&look, &QTimer::timeout, this, [&] {
            if (desktop.pointer() != Pointer::Wait)
                return;
            const QString caption = test::ProgressBar1(w)->caption();
            if (captions.isEmpty() || captions.last() != caption)
                captions << caption;
            overRows << test::ListView1(w)->viewport()->cursor().shape();
            overText << test::Text1(w)->cursor().shape();
        });
        look.start();
        // Runs to the end, including the box, before returning; the timer can fire only because
        // the check processes events.
        test::ListView1(w)->requestRemoveNonJpeg();
        look.stop();

        QCOMPARE(w.fileList().paths(), good);
        QCOMPARE(desktop.texts.size(), 1);
        QVERIFY2(desktop.texts[0].startsWith(QStringLiteral(
                     "These 8 files are not JPEG images or damaged and were removed")),
                 qPrintable(desktop.texts[0]));
        // The details hold one line per removed file.
        QCOMPARE(desktop.details[0].split(QLatin1Char('\n')).size(), 8);
        // The bar counted up to every file, then went back to its idle text.
        QVERIFY2(captions.size() >= 2, qPrintable(captions.join(QLatin1Char('|'))));
        QCOMPARE(captions.first(), QStringLiteral("Checking: 0 of 40 files"));
        // Each caption must have five words with a strictly rising count; in "Checking: 0 of 40
        // files", words[1] is "0".
        int last = -1;
        for (const QString& c : captions) {
            const QStringList words = c.split(QLatin1Char(' '));
            QCOMPARE(words.size(), 5);
            QVERIFY(words[1].toInt() > last);
            last = words[1].toInt();
        }
        QCOMPARE(test::ProgressBar1(w)->caption(), QStringLiteral("Progress Bar"));
        QVERIFY(!overRows.isEmpty());
        QCOMPARE(overRows, QList<Qt::CursorShape>(overRows.size(), Qt::WaitCursor));
        QCOMPARE(overText, QList<Qt::CursorShape>(overText.size(), Qt::WaitCursor));
        QCOMPARE(desktop.pointer(), Pointer::Default);
        // After the check, the list's viewport and the text box get their usual cursors back.
        QCOMPARE(test::ListView1(w)->viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(test::Text1(w)->cursor().shape(), Qt::IBeamCursor);
    }

    void skinColours_data() {
        // Only an ordinary file counts as a skin; a folder, or a symbolic link to one, leaves the
        // plain colours.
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

        ScriptedWindow window(storeFile());
        auto& [d, s, w] = window;
        const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
        // If the palette's button face equalled PlainBackground, the test could not tell skinned
        // from plain.
        QVERIFY2(buttonFace != PlainBackground, "the two colours must differ to tell them apart");
        ApplySkin(&w, Colourable(w));
        const QColor expected = skinned ? buttonFace : PlainBackground;
        QCOMPARE(BackgroundOf(&w), expected);
        for (QWidget* c : Colourable(w))
            QCOMPARE(BackgroundOf(c), expected);

        // What is painted: the window's background and the inside of a frame.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The grab is in device pixels, so each logical point is scaled by the ratio: at ratio 2,
        // point (10, 5) reads pixel (20, 10).
        const QImage shot = w.grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // The style shades a frame's inside very lightly (a few steps of 255).
        QList<std::pair<QString, QPoint>> spots;
        // Each spot is 2 pixels up and left of the hover point; for Form1 that gives (1, 1).
        for (const char* c : {"Form1", "Frame1", "Frame5"})
            spots << std::pair{QString::fromLatin1(c),
                               PointOver(w, QString::fromLatin1(c)) - QPoint(2, 2)};
        for (QWidget* c :
             {static_cast<QWidget*>(test::Option1(w)), static_cast<QWidget*>(test::Option3(w)),
              static_cast<QWidget*>(test::Label1(w))}) // right of their captions
            spots << std::pair{c->objectName(),
                               c->mapTo(&w, QPoint(c->width() - 3, c->height() / 2))};
        for (const auto& [name, p] : spots) {
            const QColor painted(shot.pixel(p * ratio));
            // A tolerance of 4 per channel absorbs the style's light shading.
            QVERIFY2(std::abs(painted.red() - expected.red()) <= 4 &&
                         std::abs(painted.green() - expected.green()) <= 4 &&
                         std::abs(painted.blue() - expected.blue()) <= 4,
                     qPrintable(QStringLiteral("%1 painted %2, expected %3")
                                    .arg(name, painted.name(), expected.name())));
        }
        // Text boxes keep their own colour.
        QCOMPARE(test::Text1(w)->palette().color(QPalette::Base),
                 QApplication::palette(test::Text1(w)).color(QPalette::Base));
    }

    void sampleButtonLoadsTheSamples() {
        const QString a = test::WriteFile(app_ + QStringLiteral("/Samples/a.jpg"), "a");
        test::ScriptedDesktop d;
        SettingsStore s(storeFile());
        // The sample record is built before the window exists, and a yes is queued for the
        // question the button asks.
        BuildSampleRecord(s, d);
        MainWindow w(d, s);
        d.yesNoAnswers << true;
        test::PushButton7(w)->click();
        QCOMPARE(w.fileList().paths(), QStringList{a});
        // The Samples folder is opened with its path in double quotes, keeping the trailing slash
        // inside them.
        QCOMPARE(d.opened, QStringList{QLatin1Char('"') + app_ + QStringLiteral("/Samples/\"")});
        QCOMPARE(d.messages(), QStringList());
    }

    void sampleButtonReportsAFailureAndKeepsTheRowsAdded() {
        const QString a = test::WriteFile(app_ + QStringLiteral("/Samples/a.jpg"), "a");
        FailingQuestionDesktop d;
        SettingsStore s(storeFile());
        BuildSampleRecord(s, d);
        MainWindow w(d, s);
        test::PushButton7(w)->click();
        // The row added before the question threw stays in the list.
        QCOMPARE(w.fileList().paths(), QStringList{a});
        QCOMPARE(d.messages().size(), 1);
        // The single message starts with the failure's text and then names the handler where it
        // was raised.
        QVERIFY(d.messages()[0].startsWith(
            QStringLiteral("Out of memory\r\nin Kestrowin2021/08/31.Form1.PushButton7_Click at "
                           "line 100\r\r")));
        QVERIFY(d.opened.isEmpty());
    }

    void helpButtonAsksAndOpensThePlayerPage() {
        ScriptedWindow window(storeFile());
        auto& [d, s, w] = window;
        // The first click is answered no and opens nothing; the second is answered yes and opens
        // the page once.
        d.yesNoAnswers << false << true;
        test::PushButton1(w)->click();
        QVERIFY(d.opened.isEmpty());
        test::PushButton1(w)->click();
        QCOMPARE(d.boxesOfKind(test::Box::YesNo).size(), 2);
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.opened[0], QStringLiteral("\"https://ruffle.rs/#downloads\""));

        FailingQuestionDesktop failing;
        // A second window over the throwing desktop shares the same store s.
        MainWindow w2(failing, s);
        test::PushButton1(w2)->click();
        QCOMPARE(failing.messages().size(), 1);
        QVERIFY(failing.messages()[0].contains(
            QStringLiteral("\r\nin Kestrowin2021/08/31.Form1.PushButton1_Click at line 100\r\r")));
        QVERIFY(failing.opened.isEmpty());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_windowextras.moc"
