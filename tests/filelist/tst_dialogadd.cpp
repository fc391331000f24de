// "Add JPG File(s)": the dialog's settings, the ways its answer reaches the list, the bad
// characters rule, the overflow message; and the real dialog's filter, which must list
// camera files such as IMG_0001.JPG.
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "filelist/DialogAdd.h"
#include "platform/AppInfo.h"
#include "platform/Failure.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vm;
using namespace vm::test;

namespace {
// The tail of the message for a chosen file that is not added: the test builds the whole text as
// the file's path followed by this ending, with "\r\r" as the break between the path and the
// sentence.
const QString NotAddedEnding = "\r\rwas not added because it has bad characters in the filename.";

// Gives each test a scripted desktop and an empty list; nothing is shared between tests.
struct Fixture {
    ScriptedDesktop d;
    FileListModel list;
    // An empty answer stands for a cancelled dialog, and overflow set stands for a dialog that
    // reports too many files. The answer is queued before AddFilesByDialog runs, so it is what the
    // scripted desktop hands back when the add opens its dialog.
    void click(const QStringList& answer, bool overflow = false) {
        d.fileAnswers.enqueue(FileDialogResult{answer, overflow});
        ErrorTrap trap(d, TrapLocation(trapsite::AddFilesButton));
        AddFilesByDialog(list, d, trap);
    }
};

// A desktop whose file dialog throws a Failure instead of answering, so the test can check the
// trap turns the throw into a box instead of letting it out of AddFilesByDialog.
class FailingDialog : public ScriptedDesktop {
public:
    FileDialogResult openFiles(const QString&, const QString&) override {
        throw Failure("Dialog could not be shown");
    }
};
} // namespace

class TestDialogAdd : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Settings are switched to temporary ones before any test runs.
    void initTestCase() { vm::test::UseTemporarySettings(); }

    // Cancelling adds no row; the only box recorded is the dialog itself, which lets the test
    // check its kind, title and filter.
    void cancelAddsNothing() {
        Fixture f;
        f.click({});
        QCOMPARE(f.list.rowCount(), 0);
        QCOMPARE(f.d.boxes.size(), 1);
        const Box& dialog = f.d.boxes[0];
        QCOMPARE(dialog.kind, Box::Files);
        QCOMPARE(dialog.title, QString("Add File(s) - Hold Ctrl to select multiple files"));
        QCOMPARE(dialog.filter, QString("All JPEG (*.jpg *.jpeg)"));
    }

    // A single chosen path goes into the list exactly as given: a typed path to nowhere, a real
    // file, or one with a doubled separator.
    void oneFileIsAddedAsGiven_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("typed, missing") << "/nowhere/typed name.JPG";
        QTest::newRow("existing") << "EXISTING";
        QTest::newRow("doubled separators kept") << "/a//b.jpg";
    }
    void oneFileIsAddedAsGiven() {
        QFETCH(QString, path);
        // The marker row is swapped for a file written into the test's folder.
        if (path == "EXISTING")
            path = WriteFile(dir_.filePath("one.jpg"), "JPEG");
        Fixture f;
        // The path is already in the list, so after the click it is there twice and no message is
        // shown.
        f.list.append(path);
        f.click({path});
        // Repeats are allowed on this road.
        QCOMPARE(f.list.paths(), (QStringList{path, path}));
        QCOMPARE(f.d.messages(), QStringList{});
    }

    // Five names are chosen, four of them written to disk; the missing one is reported and left
    // out, and the other four keep the order they were chosen in.
    void severalFilesAreComposedTestedAndAddedInOrder() {
        QTemporaryDir folder;
        QStringList names{"a.jpg", "IMG_0002.JPG", "missing.jpg", "d e.jpeg", "f.Jpeg"};
        for (const QString& n : names)
            if (n != "missing.jpg")
                WriteFile(folder.filePath(n), "JPEG");
        Fixture f;
        int rowsAtMessage = -1;
        // Counts the rows when the Ok message appears: a count of 2 means the message came at the
        // missing file's turn, after a.jpg and IMG_0002.JPG were added and before the last two.
        f.d.onBox = [&](const Box& b) {
            if (b.kind == Box::Ok)
                rowsAtMessage = f.list.rowCount();
        };
        // Doubled separators in a choice of several are collapsed.
        QStringList chosen;
        // Every chosen path carries "//" between folder and name, while the expected rows carry a
        // single "/".
        for (const QString& n : names)
            chosen << folder.path() + "//" + n;
        f.click(chosen);
        QStringList expected;
        for (const QString& n : names)
            if (n != "missing.jpg")
                expected << folder.path() + "/" + n;
        QCOMPARE(f.list.paths(), expected);
        const QString missing = folder.path() + "/missing.jpg";
        QCOMPARE(f.d.messages(), QStringList{missing + NotAddedEnding});
        QCOMPARE(f.d.boxes.last().title, ApplicationTitle());
        QCOMPARE(f.d.boxes.last().icon, BoxIcon::None);
        QCOMPARE(rowsAtMessage, 2);
    }

    // ChosenPaths collapses doubled separators when several paths are chosen, e.g. "C:\\a.jpg"
    // becomes "C:\a.jpg" and "//b//y.jpg" becomes "/b/y.jpg". A leading network "\\srv" keeps both
    // backslashes, and a single path is returned untouched, as the "one part" row shows.
    void chosenPaths_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("drive root") << "C:\\\\a.jpg|C:\\\\b.jpg|C:\\\\c.jpg"
                                    << "\\" << QStringList{"C:\\a.jpg", "C:\\b.jpg", "C:\\c.jpg"};
        QTest::newRow("folder") << "C:\\Pics\\a.jpg|C:\\Pics\\b.jpg"
                                << "\\" << QStringList{"C:\\Pics\\a.jpg", "C:\\Pics\\b.jpg"};
        QTest::newRow("network") << "\\\\srv\\share\\a.jpg|\\\\srv\\share\\b.jpg"
                                 << "\\"
                                 << QStringList{"\\\\srv\\share\\a.jpg", "\\\\srv\\share\\b.jpg"};
        QTest::newRow("native root") << "//a.jpg|//b.jpg"
                                     << "/" << QStringList{"/a.jpg", "/b.jpg"};
        QTest::newRow("chosen in two folders")
            << "/card/DCIM/100CANON/IMG_0001.JPG|/card/DCIM/101CANON/IMG_0001.JPG|"
               "/card/DCIM/100CANON/b.jpg"
            << "/"
            << QStringList{"/card/DCIM/100CANON/IMG_0001.JPG", "/card/DCIM/101CANON/IMG_0001.JPG",
                           "/card/DCIM/100CANON/b.jpg"};
        QTest::newRow("a full path is collapsed alike")
            << "/a/x.jpg|//b//y.jpg"
            << "/" << QStringList{"/a/x.jpg", "/b/y.jpg"};
        QTest::newRow("one part") << "C:\\\\x.jpg"
                                  << "\\" << QStringList{"C:\\\\x.jpg"};
    }
    void chosenPaths() {
        QFETCH(QString, chosen);
        QFETCH(QString, sep);
        QFETCH(QStringList, paths);
        // Each row lists its paths joined by '|'; the separator column holds one character, taken
        // as sep[0].
        QCOMPARE(ChosenPaths(chosen.split('|'), sep[0]), paths);
    }

    // The real dialog's answer for files chosen in two folders keeps each file's folder.
    void dialogResultKeepsEachFilesFolder_data() {
        // QtDesktop::chosenPaths is given full paths and hands each one back unchanged, in order,
        // whatever folder it is in; an empty choice gives an empty list.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("one") << QStringList{"/p/a.jpg"} << QStringList{"/p/a.jpg"};
        QTest::newRow("one folder")
            << QStringList{"/p/a.jpg", "/p/b c.jpg"} << QStringList{"/p/a.jpg", "/p/b c.jpg"};
        QTest::newRow("two folders")
            << QStringList{"/p/100/IMG_0001.JPG", "/p/101/IMG_0001.JPG", "/p/100/IMG_0002.JPG"}
            << QStringList{"/p/100/IMG_0001.JPG", "/p/101/IMG_0001.JPG", "/p/100/IMG_0002.JPG"};
        QTest::newRow("root") << QStringList{"/a.jpg", "/b.jpg"} << QStringList{"/a.jpg", "/b.jpg"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void dialogResultKeepsEachFilesFolder() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, paths);
        QCOMPARE(QtDesktop::chosenPaths(files), paths);
    }

    // Through the real dialog: two names typed, one with another folder; both rows are the
    // files chosen, each in its own folder.
    void realDialogChoiceAcrossTwoFolders() {
        // Two files share the name IMG_0001.JPG in different folders, so a row in the wrong folder
        // would still carry a plausible name.
        QTemporaryDir dir;
        const QString a = dir.path() + "/DCIM/100CANON";
        const QString b = dir.path() + "/DCIM/101CANON";
        WriteFile(a + "/IMG_0001.JPG", "A1");
        WriteFile(a + "/IMG_0002.JPG", "A2");
        WriteFile(b + "/IMG_0001.JPG", "B1");
        QtDesktop desktop;
        QWidget owner;
        desktop.setWindow(&owner);
        bool answered = false;
        // Runs once the modal dialog is up. Any early return leaves answered false, and that fails
        // the check after the dialog.
        QTimer::singleShot(50, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->setDirectory(a);
            auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!typed)
                return;
            // The user types into the name box, which holds the focus meanwhile (without
            // it, Qt's dialog rewrites the box from its selection by bare names).
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return;
            typed->setFocus(Qt::OtherFocusReason);
            if (!QTest::qWaitFor([&] { return typed->hasFocus(); }))
                return;
            // A bare name relative to folder a, then a full path into folder b; the expected rows
            // are a/IMG_0002.JPG and b/IMG_0001.JPG.
            typed->setText(QString("\"IMG_0002.JPG\" \"%1/IMG_0001.JPG\"").arg(b));
            answered = true;
            // Queued, so accept runs from the dialog's own event loop after this lambda has
            // returned.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        FileListModel list;
        ErrorTrap trap(desktop, TrapLocation(trapsite::AddFilesButton));
        AddFilesByDialog(list, desktop, trap);
        QVERIFY(answered);
        QCOMPARE(list.paths(), (QStringList{a + "/IMG_0002.JPG", b + "/IMG_0001.JPG"}));
    }

    void tooManyFilesIsToldAndNothingAdded() {
        Fixture f;
        // Even one path is not added when the dialog reports overflow; the message points the user
        // to the "Add All" button instead.
        f.click({dir_.path() + "/a.jpg"}, true);
        QCOMPARE(f.list.rowCount(), 0);
        QCOMPARE(f.d.messages(), QStringList{"You've selected too many files to add.\r\r"
                                             "Please try adding via the \"Add All\" button."});
        QCOMPARE(f.d.boxes.last().title, ApplicationTitle());
        QCOMPARE(f.d.boxes.last().icon, BoxIcon::None);
    }

    void failingDialogIsReportedByTheTrap() {
        // The trap turns the thrown Failure into an "Application Error" box whose text starts with
        // the failure's message, followed by where it was caught.
        FailingDialog d;
        FileListModel list;
        ErrorTrap trap(d, TrapLocation(trapsite::AddFilesButton));
        AddFilesByDialog(list, d, trap);
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].title, QString("Application Error"));
        QVERIFY(d.boxes[0].text.startsWith(
            "Dialog could not be shown\r\nin Kestrowin2021/08/31.Form1.PushButton3_Click at "
            "line 100\r\r"));
    }

    // The filter must match .jpg and .jpeg in any mix of case; f.png, g.jpg.txt and hjpg must not
    // be listed.
    void realDialogListsJpegFilesWhateverTheirCase() {
        QTemporaryDir folder;
        const QStringList shown{"a.jpg", "IMG_0001.JPG", "c.JPEG", "d.Jpeg", "e.jPg"};
        for (const QString& n : shown + QStringList{"f.png", "g.jpg.txt", "hjpg"})
            WriteFile(folder.filePath(n), "x");
        QFileDialog dialog;
        // With Qt's own dialog, its QFileSystemModel can be found below as a child.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QtDesktop::setUpOpenFilesDialog(dialog, QString::fromUtf8(AddFilesTitle),
                                        QString::fromUtf8(AddFilesFilter));
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8(AddFilesTitle));
        QCOMPARE(dialog.nameFilters(), QStringList{"All JPEG (*.jpg *.jpeg)"});
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        dialog.setDirectory(folder.path());
        // The model fills the folder in the background; wait until it has settled.
        const auto listed = [&] {
            const QModelIndex root = model->index(folder.path());
            QStringList names;
            for (int i = 0; i < model->rowCount(root); ++i)
                names << model->index(i, 0, root).data().toString();
            names.sort();
            return names;
        };
        QStringList expected = shown;
        expected.sort();
        // Retries the comparison until it holds or 10000 ms have passed.
        QTRY_COMPARE_WITH_TIMEOUT(listed(), expected, 10000);
    }

    // Each letter becomes a bracket holding its lower and upper case, e.g. "*.jpg" becomes
    // "*.[jJ][pP][gG]"; a pattern with no letters, such as "*", comes back unchanged.
    void caseFoldedPatterns() {
        QCOMPARE(QtDesktop::caseFoldedPattern("*.jpg"), QString("*.[jJ][pP][gG]"));
        QCOMPARE(QtDesktop::caseFoldedPattern("*.jpeg"), QString("*.[jJ][pP][eE][gG]"));
        QCOMPARE(QtDesktop::caseFoldedPattern("*"), QString("*"));
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests build widgets and real file dialogs.
QTEST_MAIN(TestDialogAdd)
#include "tst_dialogadd.moc"
