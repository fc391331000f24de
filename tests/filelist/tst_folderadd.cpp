/*
 * Tests how files from folder trees reach a FileListModel: AddFolderTreeFiles walks one tree for a
 * pattern, AddAllFilesInFolder asks for an extension and a folder and then walks, AddDroppedPaths
 * adds dropped files and folders, ExtensionPatterns turns a typed answer into patterns, and
 * TellUnlistedNames reports names that are not UTF-8. A ScriptedDesktop answers the input and
 * folder dialogs from queued answers and records boxes, messages and pointer changes. BusyState
 * drives the wait pointer through that desktop. test::UseTemporarySettings runs once, and init
 * clears the settings file before each test, so a stored Extension or LastFolder never carries
 * over to the next test.
 */
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "filelist/FolderAdd.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

using test::Touch;

class TestFolderAdd : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString root_; // the tree P (a.jpg), P/X (b.jpg), P/Y (c.jpg), P/X/Z (d.jpg)

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        // note.txt is the tree's only non-jpg file, so an answer of star gives 5 rows and txt
        // gives 1 in answersAndCancels.
        root_ = dir_.path() + "/P";
        for (const char* f : {"/a.jpg", "/X/b.jpg", "/Y/c.jpg", "/X/Z/d.jpg", "/note.txt"})
            QVERIFY(Touch(root_ + f));
    }
    void init() {
        SettingsStore settings;
        // Clearing here means the first question's preset and the folder dialog's preset come from
        // defaults unless a test writes settings itself.
        QSettings(settings.fileName(), QSettings::NativeFormat).clear();
    }

    // Rows come by depth: the root's file first, then X's and Y's files, and last the file two
    // levels down in X/Z.
    void filesComeLevelByLevel() {
        FileListModel list;
        test::ScriptedDesktop desktop;
        AddFolderTreeFiles(list, desktop, root_, "*.jpg");
        QCOMPARE(list.paths(), (QStringList{root_ + "/a.jpg", root_ + "/X/b.jpg",
                                            root_ + "/Y/c.jpg", root_ + "/X/Z/d.jpg"}));
        // The same folder again gives every file again, below the first ones.
        AddFolderTreeFiles(list, desktop, root_, "*.JPG");
        // The upper-case pattern still matches the lower-case names, and the second walk appends
        // rather than merging, so 4 + 4 rows.
        QCOMPARE(list.rowCount(), 8);
        // Row 4 is the first row of the second walk and starts again from the root's file.
        QCOMPARE(list.pathAt(4), root_ + "/a.jpg");
        // The walk itself shows no box; telling the user anything is left to its callers.
        QVERIFY(desktop.boxes.isEmpty());
    }

    // A leading tilde or dot skips a file at any depth, but a dot-named folder is still entered,
    // so its files without a leading dot are added.
    void skipTests_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::newRow("plain") << "plain.jpg" << true;
        QTest::newRow("tilde") << "~tmp.jpg" << false;
        QTest::newRow("tilde in a sub-folder") << "sub/~x.jpg" << false;
        QTest::newRow("tilde not first") << "a~.jpg" << true;
        QTest::newRow("hidden (34)") << ".hidden.jpg" << false;
        QTest::newRow("hidden in a hidden folder") << ".folder/.h.jpg" << false;
        QTest::newRow("file in a hidden folder") << ".folder/shown.jpg" << true;
        QTest::newRow("blanks and quotes") << "my \"best\" it's.jpg" << true;
        QTest::newRow("wildcard characters") << "star*what?.jpg" << true;
        QTest::newRow("other scripts") << "Фото/Ελλάδα 照片.jpg" << true;
    }
    void skipTests() {
        QFETCH(QString, name);
        QFETCH(bool, added);
        QTemporaryDir dir;
        QVERIFY(Touch(dir.path() + "/" + name));
        FileListModel list;
        test::ScriptedDesktop desktop;
        AddFolderTreeFiles(list, desktop, dir.path(), "*.jpg");
        QCOMPARE(list.paths(), added ? QStringList{dir.path() + "/" + name} : QStringList{});
    }

    // Unlike the plain dot-file row in skipTests, a read-only dot-file and a dot-named link to a
    // real file are both expected here, while the link to a missing file is left out; the rows
    // come in name order.
    void hiddenButNotOnlyHiddenAndArchiveIsAdded() {
        QTemporaryDir dir;
        const QString d = dir.path();
        QVERIFY(Touch(d + "/.locked.jpg")); // hidden, archive, read-only: 35
        QVERIFY(QFile::setPermissions(d + "/.locked.jpg", QFile::ReadOwner));
        QVERIFY(Touch(d + "/target.jpg"));
        QVERIFY(QFile::link(d + "/target.jpg", d + "/.link.jpg")); // with the link bit: 1058
        QVERIFY(QFile::link(d + "/gone.jpg", d + "/dead.jpg"));
        FileListModel list;
        test::ScriptedDesktop desktop;
        AddFolderTreeFiles(list, desktop, d, "*.jpg");
        QCOMPARE(list.paths(),
                 (QStringList{d + "/.link.jpg", d + "/.locked.jpg", d + "/target.jpg"}));
    }

    // Both the trailing slash of the start folder and the sub-folder join must give exactly one
    // separator in every path.
    void rootAndTrailingSeparatorsGiveSingleSeparators() {
        FileListModel list;
        test::ScriptedDesktop desktop;
        AddFolderTreeFiles(list, desktop, root_ + "/X/", "*.jpg");
        QCOMPARE(list.paths(), (QStringList{root_ + "/X/b.jpg", root_ + "/X/Z/d.jpg"}));
    }

    void buttonAsksAndAddsWithTheWaitPointer() {
        SettingsStore settings;
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        desktop.inputAnswers << "jpg";
        desktop.folderAnswers << root_ + "/";
        int rowsWhileBusy = -1;
        // The first hook only records that a yield happened while the wait pointer showed.
        desktop.onYield = [&] {
            if (desktop.pointer() == Pointer::Wait)
                rowsWhileBusy = 0;
        };
        bool busyWhileWalking = false;
        // The first hook is captured and wrapped so that both checks run on every yield.
        const auto served = desktop.onYield;
        desktop.onYield = [&] {
            served();
            busyWhileWalking = busyWhileWalking || busy.isBusy();
        };
        // The busy state has to be on during the walk and off again when the call returns.
        AddAllFilesInFolder(list, settings, desktop, busy);
        QVERIFY(busyWhileWalking);
        QVERIFY(!busy.isBusy());

        const auto inputs = desktop.boxesOfKind(test::Box::Input);
        QCOMPARE(inputs.size(), 1);
        QCOMPARE(
            inputs[0].text,
            QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt "
                           "files, doc for all doc files, etc.)"));
        QCOMPARE(inputs[0].title, ApplicationTitle());
        // With the settings cleared by init, jpg is the preset offered when no extension has been
        // stored.
        QCOMPARE(inputs[0].preset, QStringLiteral("jpg"));
        const auto folders = desktop.boxesOfKind(test::Box::Folder);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders[0].text, QStringLiteral("Please select folder:"));
        // No LastFolder is stored yet, so the folder dialog starts with an empty preset.
        QCOMPARE(folders[0].preset, QString());

        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(list.pathAt(3), root_ + "/X/Z/d.jpg");
        // Exactly one switch to the wait pointer and one back: the walk is a single busy span.
        QCOMPARE(desktop.pointerHistory, (QList<Pointer>{Pointer::Wait, Pointer::Default}));
        QCOMPARE(rowsWhileBusy, 0); // the walk yielded while the wait pointer showed
        // The folder was answered with a trailing slash, yet it is stored without one.
        QCOMPARE(settings.readSetting("LastFolder"), root_);
        QCOMPARE(settings.readSetting("Extension"), QStringLiteral("jpg"));
        QCOMPARE(desktop.unexpected, 0);
        QCOMPARE(desktop.boxes.size(), 2);
    }

    void answersAndCancels_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("browserCancelled");
        QTest::addColumn<QString>("storedExtension");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("folderDialogs");
        // An empty answer stands for a cancelled question: the stored gif stays, and no folder is
        // asked for.
        QTest::newRow("cancelled question") << "" << false << "gif" << 0 << 0;
        QTest::newRow("answer kept, browser cancelled") << "png" << true << "png" << 0 << 1;
        QTest::newRow("star takes every file") << "*" << false << "*" << 5 << 1;
        // The columns give the expected rows: star takes every file, 4 jpg plus note.txt; the
        // comma and semicolon row gives 1 txt + 4 jpg = 5.
        QTest::newRow("txt") << "txt" << false << "txt" << 1 << 1;
        // What people type: the answer is stored as typed, the extensions are read from it.
        QTest::newRow("star dot jpg") << "*.jpg" << false << "*.jpg" << 4 << 1;
        QTest::newRow("leading dot") << ".jpg" << false << ".jpg" << 4 << 1;
        QTest::newRow("blanks around") << " jpg " << false << " jpg " << 4 << 1;
        QTest::newRow("trailing blank") << "jpg " << false << "jpg " << 4 << 1;
        QTest::newRow("two by a blank") << "jpg jpeg" << false << "jpg jpeg" << 4 << 1;
        QTest::newRow("two by comma and semicolon")
            << "txt, *.JPG;" << false << "txt, *.JPG;" << 5 << 1;
        QTest::newRow("star dot star") << "*.*" << false << "*.*" << 5 << 1;
        // Answers that give no pattern are still stored, but the folder dialog never opens and
        // nothing is walked.
        QTest::newRow("blanks only: stored, nothing asked") << "   " << false << "   " << 0 << 0;
        QTest::newRow("a dot only") << "." << false << "." << 0 << 0;
    }
    void answersAndCancels() {
        QFETCH(QString, answer);
        QFETCH(bool, browserCancelled);
        QFETCH(QString, storedExtension);
        QFETCH(int, rows);
        QFETCH(int, folderDialogs);
        SettingsStore settings;
        settings.writeSetting("Extension", "gif");
        settings.writeSetting("LastFolder", "/earlier");
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        desktop.inputAnswers << answer;
        desktop.folderAnswers << (browserCancelled ? QString() : root_);
        AddAllFilesInFolder(list, settings, desktop, busy);
        // The earlier stored gif is offered as the preset whatever the answer.
        QCOMPARE(desktop.boxesOfKind(test::Box::Input).first().preset, QStringLiteral("gif"));
        QCOMPARE(settings.readSetting("Extension"), storedExtension);
        QCOMPARE(list.rowCount(), rows);
        const auto folders = desktop.boxesOfKind(test::Box::Folder);
        QCOMPARE(folders.size(), folderDialogs);
        if (folderDialogs)
            QCOMPARE(folders[0].preset, QStringLiteral("/earlier"));
        // Only a chosen folder leads to a walk, and only a walk updates LastFolder and changes the
        // pointer, Wait then Default.
        const bool walked = folderDialogs && !browserCancelled;
        QCOMPARE(settings.readSetting("LastFolder"), walked ? root_ : QStringLiteral("/earlier"));
        QCOMPARE(desktop.pointerHistory.size(), walked ? 2 : 0);
        QCOMPARE(desktop.boxesOfKind(test::Box::Ok).size(), 0);
    }

    void failureIsReportedAtItsStepAndTheHandlerGoesOn() {
        // A settings store that cannot be written (its folder is a regular file, which stops
        // root too): saving the answer fails at step 104 and is reported; saving the folder at
        // step 116 fails too, but the same store's failure is not reported again until a
        // write has worked; the walk still runs and the pointer comes back.
        QTemporaryDir dir;
        const QString blocker = dir.path() + "/blocker";
        QVERIFY(Touch(blocker));
        // The store's path lies under a regular file, so no write to it can succeed.
        SettingsStore settings(blocker + "/store.conf");
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        desktop.inputAnswers << "jpg";
        desktop.folderAnswers << root_;
        AddAllFilesInFolder(list, settings, desktop, busy);
        const QStringList errors = desktop.messages();
        QCOMPARE(errors.size(), 1);
        // The single report names the handler and the step at which the first failed write
        // happened.
        QVERIFY2(errors[0].contains(
                     "\r\nin Kestrowin2021/08/31.Form1.PushButton4_Click at line 104\r\r"),
                 qPrintable(errors[0]));
        // The failed writes do not stop the walk: all 4 jpg files still arrive.
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(desktop.pointer(), Pointer::Default);
    }

    void droppedPathsKeepTheirOrder() {
        QTemporaryDir dir;
        const QString d = dir.path();
        for (const char* f : {"/one.txt", "/A/x.jpg", "/A/~skip.jpg", "/A/sub/y.gif", "/B/z"})
            QVERIFY(Touch(d + f));
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        // Dropped paths keep the order given; a missing file and a repeated file are added as they
        // are.
        AddDroppedPaths(list, desktop, busy,
                        {d + "/one.txt", d + "/A/", d + "/gone.jpg", d + "/B", d + "/one.txt"});
        // Inside a dropped folder every file is taken, whatever its extension, but ~skip.jpg is
        // still left out.
        QCOMPARE(list.paths(), (QStringList{d + "/one.txt", d + "/A/x.jpg", d + "/A/sub/y.gif",
                                            d + "/gone.jpg", d + "/B/z", d + "/one.txt"}));
        QVERIFY(desktop.boxes.isEmpty());
        // Each dropped folder's walk counts busy, a dropped file does not.
        QCOMPARE(desktop.pointerHistory, (QList<Pointer>{Pointer::Wait, Pointer::Default,
                                                         Pointer::Wait, Pointer::Default}));
        QVERIFY(!busy.isBusy());
    }

    void namesThatAreNotTextAreTold_data() {
        QTest::addColumn<QByteArrayList>("made"); // "/" at the end: a folder
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("folders");
        QTest::addColumn<QString>("folder"); // where the first one was met
        QTest::newRow("one file") << QByteArrayList{"bad\xff.jpg", "good.jpg"}
                                  << QStringList{"good.jpg"} << 1 << 0 << "";
        QTest::newRow("camera card, Latin-1 names")
            << QByteArrayList{"DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_\xe9t\xe9.JPG",
                              "DCIM/101CANON/IMG_0001.JPG", "DCIM/101CANON/\xc9T\xc9.JPG",
                              "DCIM/101CANON/\xc9T\xc9.XMP"}
            << QStringList{"DCIM/100CANON/IMG_0001.JPG", "DCIM/101CANON/IMG_0001.JPG"} << 2 << 0
            << "DCIM/100CANON";
        QTest::newRow("a folder, and nothing of it")
            << QByteArrayList{"Trip/\xff\xfe/x.jpg", "Trip/y.jpg"} << QStringList{"Trip/y.jpg"} << 0
            << 1 << "Trip";
        QTest::newRow("files and folders")
            << QByteArrayList{"A/\x80.jpg", "B/\x81/", "B/\x82/", "B/\x83.jpg"} << QStringList{}
            << 2 << 2 << "B";
        // These names would have been skipped by the tilde, dot or pattern rule anyway, so they
        // are not counted as unlisted.
        QTest::newRow("names the walk leaves out anyway")
            << QByteArrayList{"~\xff.jpg", ".\xff.jpg", "\xff.txt", "ok.jpg"}
            << QStringList{"ok.jpg"} << 0 << 0 << "";
    }
    // Names that are not UTF-8 text cannot stand in a row; the walk counts those it would
    // have added, and where it met the first one.
    void namesThatAreNotTextAreTold() {
        QFETCH(QByteArrayList, made);
        QFETCH(QStringList, added);
        QFETCH(int, files);
        QFETCH(int, folders);
        QFETCH(QString, folder);
        test::RawTemporaryDir dir;
        const QString d = dir.path();
        for (const QByteArray& m : made)
            QVERIFY(test::TouchRaw(d, m));
        FileListModel list;
        test::ScriptedDesktop desktop;
        // The walk returns the count of files and folders it could not list, and the folder where
        // it met the first one.
        const UnlistedNames unlisted = AddFolderTreeFiles(list, desktop, d, "*.jpg");
        QStringList expected;
        for (const QString& a : added)
            expected << d + "/" + a;
        QCOMPARE(list.paths(), expected);
        QCOMPARE(unlisted.files, files);
        QCOMPARE(unlisted.folders, folders);
        // Folder is empty when nothing was counted, the start folder itself when the first such
        // name lay at the top, else the sub-folder under it.
        QCOMPARE(unlisted.folder, files + folders ? (folder.isEmpty() ? d : d + "/" + folder) : "");
        QVERIFY(desktop.boxes.isEmpty()); // the caller tells, once
    }

    // After the walk, with the normal pointer back, one box says how many and where.
    void theButtonTellsWhatItCouldNotAdd() {
        test::RawTemporaryDir dir;
        const QString card = dir.path() + "/card";
        for (const char* m :
             {"card/DCIM/100CANON/IMG_0001.JPG", "card/DCIM/100CANON/\xe9t\xe9 1.JPG",
              "card/DCIM/101CANON/IMG_0001.JPG"})
            QVERIFY(test::TouchRaw(dir.path(), m));
        SettingsStore settings;
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        desktop.inputAnswers << "jpg";
        desktop.folderAnswers << card;
        Pointer pointerAtTheBox = Pointer::Custom;
        // Each box overwrites the recorded pointer, so the value kept is the pointer at the last
        // box, the message.
        desktop.onBox = [&](const test::Box&) { pointerAtTheBox = desktop.pointer(); };
        AddAllFilesInFolder(list, settings, desktop, busy);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(desktop.messages(),
                 QStringList{"1 file could not be added: its name is not valid UTF-8 text, so "
                             "this program cannot name it.\r\n\r\nIt is in this folder:\r\n" +
                             card +
                             "/DCIM/100CANON\r\n\r\nGive it a new name, in a file manager for "
                             "example, and add it again."});
        // Box 2 is the third box, after the extension question and the folder dialog.
        QCOMPARE(desktop.boxes[2].title, ApplicationTitle());
        QCOMPARE(desktop.boxes[2].icon, BoxIcon::None);
        QCOMPARE(pointerAtTheBox, Pointer::Default);
    }

    // A drop of several folders (or a command line naming them) tells once, for all of them.
    void aDropTellsOnceForAllItsFolders() {
        test::RawTemporaryDir dir;
        const QString d = dir.path();
        for (const char* m : {"A/\xff.jpg", "A/a.jpg", "B/\xfe\xfe/", "B/\xfd.png", "B/b.jpg"})
            QVERIFY(test::TouchRaw(d, m));
        FileListModel list;
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        // A gives one unlisted file, and B one unlisted folder plus one unlisted png (a drop takes
        // every extension): 2 files and 1 folder, first met in A.
        const UnlistedNames unlisted = AddDroppedPaths(list, desktop, busy, {d + "/A", d + "/B"});
        QCOMPARE(list.paths(), (QStringList{d + "/A/a.jpg", d + "/B/b.jpg"}));
        QVERIFY(desktop.boxes.isEmpty()); // told by the caller, once the drop is over
        TellUnlistedNames(desktop, unlisted);
        QCOMPARE(desktop.messages(),
                 QStringList{"2 files and 1 folder could not be added: their names are not valid "
                             "UTF-8 text, so this program cannot name them.\r\n\r\nOne of them is "
                             "in this folder:\r\n" +
                             d +
                             "/A\r\n\r\nGive them new names, in a file manager for example, and "
                             "add them again."});
        // A drop without such names has nothing to tell.
        desktop.clear();
        // A drop made only of files has nothing unlisted, so telling it shows no box.
        TellUnlistedNames(desktop,
                          AddDroppedPaths(list, desktop, busy, {d + "/A/a.jpg", d + "/B/b.jpg"}));
        QVERIFY(desktop.boxes.isEmpty());
    }

    void extensionPatterns_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("patterns");
        // Answers split on blanks, tabs, commas and semicolons; one leading star-dot or dot is
        // dropped and star-dot is put in front; star and star-dot-star both become star-dot-star.
        QTest::newRow("plain") << "jpg" << QStringList{"*.jpg"};
        QTest::newRow("star") << "*" << QStringList{"*.*"};
        QTest::newRow("star dot star") << "*.*" << QStringList{"*.*"};
        QTest::newRow("star dot") << "*.jpg" << QStringList{"*.jpg"};
        QTest::newRow("dot") << ".jpg" << QStringList{"*.jpg"};
        QTest::newRow("blanks, tab") << " \tjpg  " << QStringList{"*.jpg"};
        QTest::newRow("several") << "jpg jpeg;*.png,.gif ; tif"
                                 << QStringList{"*.jpg", "*.jpeg", "*.png", "*.gif", "*.tif"};
        // Repeats that differ only in case or in a leading dot give one pattern, in the spelling
        // met first.
        QTest::newRow("repeats once") << "jpg JPG .jpg" << QStringList{"*.jpg"};
        QTest::newRow("only the first dot goes") << "..jpg" << QStringList{"*..jpg"};
        QTest::newRow("question mark kept") << "jp?" << QStringList{"*.jp?"};
        QTest::newRow("nothing") << " ; , " << QStringList{};
        QTest::newRow("bare dots") << ". *." << QStringList{};
    }
    void extensionPatterns() {
        QFETCH(QString, answer);
        QFETCH(QStringList, patterns);
        QCOMPARE(ExtensionPatterns(answer), patterns);
    }

    // A walk that starts while a conversion runs ends without ending the conversion's busy
    // state: rows stay where the conversion reads them.
    void aWalkDuringAConversionLeavesItBusy() {
        SettingsStore settings;
        FileListModel list;
        list.append("/converting/first.jpg");
        test::ScriptedDesktop desktop;
        BusyState busy(desktop);
        // The earlier begin is held open while the walk makes its own begin and end.
        busy.beginBusy(); // the conversion, as its first row does
        desktop.inputAnswers << "jpg";
        desktop.folderAnswers << root_;
        AddAllFilesInFolder(list, settings, desktop, busy);
        // The walk appends its 4 files after the row that was there before.
        QCOMPARE(list.rowCount(), 5);
        // The walk's end does not clear the earlier begin, so the wait pointer stays until the
        // matching endBusy.
        QVERIFY(busy.isBusy());
        QCOMPARE(desktop.pointer(), Pointer::Wait);
        busy.endBusy(); // the conversion ends
        QVERIFY(!busy.isBusy());
        QCOMPARE(desktop.pointer(), Pointer::Default);
    }
};

QTEST_MAIN(TestFolderAdd)
#include "tst_folderadd.moc"
