/*
 * Tests the folder walk AppendSubFolders and the listings ListFolderFiles and
 * ListFolderFileEntries on real trees in temporary folders. The walk appends sub-folders of the
 * start list breadth first and yields to a ScriptedDesktop between folders. Tests hook those
 * yields to count them or to change the tree mid-walk. Tests that need a folder the user cannot
 * read go through AsOrdinaryUser. It forks, drops root privileges and sends the child's result
 * back through a pipe as lines. Other tests cover links, trash and lost+found, names that are not
 * UTF-8, and HasControlOrQuestionMark and IsSystemFolder.
 */
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "fs/DirectoryWalker.h"
#include "fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vm;
using test::Touch;

// Registers the enum so QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(vm::SubFolderLevels)

namespace {

// mkpath makes every missing parent and also succeeds when the folder already exists.
bool MakeFolder(const QString& path) {
    return QDir().mkpath(path);
}

// A desktop whose yields do nothing, for a forked child.
class QuietDesktop : public test::ScriptedDesktop {
public:
    void processEvents() override {}
};

// Runs the job as the unprivileged user "nobody" when the test runs as root (root reads
// every folder, so a folder without permissions would not show the fault); otherwise as it
// is. No value when privileges cannot be dropped here.
std::optional<QStringList> AsOrdinaryUser(const QString& mustReach,
                                          const std::function<QStringList()>& job) {
    // Not running as root: the job runs in this process and its list comes back as it is.
    if (::geteuid() != 0)
        return job();
    // fds[0] is the parent's read end, fds[1] the child's write end.
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        // Groups are cleared and the group ids set before the user ids, since once the user id is
        // dropped the process can no longer change them. The access check makes sure the dropped
        // user can still reach the test folder. Any failure ends the child with a non-zero code,
        // which the parent turns into no value.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0 ||
            ::access(QFile::encodeName(mustReach).constData(), R_OK | X_OK) != 0)
            ::_exit(77);
        // The list goes over as newline-joined UTF-8, so an entry holding a newline would come
        // back split in two.
        const QByteArray out = job().join(QLatin1Char('\n')).toUtf8();
        qsizetype done = 0;
        // write may take only part of the buffer, so the loop resumes at done until all is sent or
        // the pipe fails.
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // With its write end closed, the parent sees end of file once the child exits. It reads
    // everything before waitpid, so a child writing more than the pipe holds is not left blocked.
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal or exiting non-zero, including after a failed privilege drop,
    // yields no value and the caller skips.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // Empty output becomes an empty list, not the one empty string split would give.
    return out.isEmpty() ? QStringList() : QString::fromUtf8(out).split(QLatin1Char('\n'));
}

} // namespace

class TestWalker : public QObject {
    Q_OBJECT

    QStringList Walk(const QString& folder, SubFolderLevels levels = SubFolderLevels::All) {
        // The list starts with the folder itself, so the result always begins with it; a box shown
        // during the walk is only warned about, not failed on.
        test::ScriptedDesktop desktop;
        QStringList list{folder};
        AppendSubFolders(list, levels, desktop);
        if (!desktop.boxes.isEmpty())
            qWarning() << "unexpected box:" << desktop.boxes.first().text;
        return list;
    }

private slots:
    void foldersComeLevelByLevel_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<SubFolderLevels>("levels");
        QTest::addColumn<QStringList>("expected");
        // Expected entries are relative to the start folder, whose own entry is the empty string;
        // every sub-folder comes back with a trailing separator.
        QTest::newRow("no sub-folders") << QStringList{} << SubFolderLevels::All << QStringList{""};
        // All of P's children come before any grandchild, so A/A1/A11 comes last though A was made
        // first.
        QTest::newRow("breadth first")
            << QStringList{"A/A1/A11", "B/B1", "A/A2"} << SubFolderLevels::All
            << QStringList{"", "A/", "B/", "A/A1/", "A/A2/", "B/B1/", "A/A1/A11/"};
        QTest::newRow("direct sub-folders only")
            << QStringList{"A/A1/A11", "B/B1"} << SubFolderLevels::First
            << QStringList{"", "A/", "B/"};
        // Order ignores case, with Alpha ahead of alpha.
        QTest::newRow("sorted by name, case aside")
            << QStringList{"beta", "Alpha", "Charlie", "alpha"} << SubFolderLevels::All
            << QStringList{"", "Alpha/", "alpha/", "beta/", "Charlie/"};
        QTest::newRow("hidden folders, blanks, quotes, other scripts")
            << QStringList{".cache/x", "my photos", "it's \"here\"", "Фото/Ελλάδα", "照片"}
            << SubFolderLevels::All
            << QStringList{"",      ".cache/", "it's \"here\"/", "my photos/",
                           "Фото/", "照片/",   ".cache/x/",      "Фото/Ελλάδα/"};
        // A folder whose name holds a control character or '?' is dropped along with everything
        // below it. DEL and a C1 control count as control characters, so only ok and ok/inner
        // remain.
        QTest::newRow("control characters and '?': neither taken nor entered")
            << QStringList{"what?/inner", "tab\there/inner", QString("del") + QChar(0x7f),
                           QString("c1") + QChar(0x85), "ok/inner"}
            << SubFolderLevels::All << QStringList{"", "ok/", "ok/inner/"};
        // Star and brackets pass as plain characters, not as patterns.
        QTest::newRow("wildcard characters are ordinary")
            << QStringList{"star*", "[set]"} << SubFolderLevels::All
            << QStringList{"", "[set]/", "star*/"};
    }
    void foldersComeLevelByLevel() {
        QFETCH(QStringList, folders);
        QFETCH(SubFolderLevels, levels);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString root = dir.path() + "/P/";
        QVERIFY(MakeFolder(root));
        for (const QString& f : folders)
            QVERIFY(MakeFolder(root + f));
        QVERIFY(Touch(root + "file.jpg")); // files are not folders
        QStringList want;
        for (const QString& e : expected)
            want << root + e;
        // The start folder carries its trailing separator, and every expected path is built from
        // it.
        QCOMPARE(Walk(root, levels), want);
    }

    void linksAreFollowedButNoFolderTwice() {
        QTemporaryDir dir;
        const QString d = dir.path();
        const QString root = d + "/P/";
        QVERIFY(MakeFolder(root + "A/A1"));
        QVERIFY(MakeFolder(root + "B"));
        QVERIFY(MakeFolder(d + "/Outside/Deep"));
        QVERIFY(QFile::link(root, root + "A/up"));            // back to the start
        QVERIFY(QFile::link(root + "A", root + "A/A1/self")); // back to a parent
        QVERIFY(QFile::link(root + "A", root + "B/toA"));     // a second road to A
        QVERIFY(QFile::link(d + "/Outside", root + "B/out")); // leads elsewhere
        QVERIFY(QFile::link(d + "/Outside", root + "C"));     // the same place again
        QVERIFY(QFile::link(d + "/nowhere", root + "dead"));  // dangling

        // Links are followed and listed under the link's own name, but a folder already reached is
        // not listed again. up returns to P, and self and toA return to A. C is met before B/out
        // since the walk is breadth first, so only C and C/Deep show Outside. The dangling link is
        // dropped.
        QCOMPARE(Walk(root), (QStringList{root, root + "A/", root + "B/", root + "C/",
                                          root + "A/A1/", root + "C/Deep/"}));
    }

    void unreadableFolderIsTakenOut() {
        // The folder is placed under /tmp so the dropped user can reach it; QTemporaryDir makes it
        // private to its owner, hence the 0755 below.
        QTemporaryDir dir(QStringLiteral("/tmp/vm-walker-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/P/";
        QVERIFY(MakeFolder(root + "open/inner"));
        QVERIFY(MakeFolder(root + "locked/inner"));
        QVERIFY(MakeFolder(root + "z"));
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // Mode 0 takes every right away, so the dropped user can neither list nor enter locked.
        QVERIFY(::chmod(QFile::encodeName(root + "locked").constData(), 0) == 0);

        // walk turns a start list into a job; the list is captured by value and the lambda is
        // mutable, so each run appends to its own copy.
        auto walk = [](QStringList list) {
            return [list]() mutable {
                QuietDesktop desktop;
                AppendSubFolders(list, SubFolderLevels::All, desktop);
                return list;
            };
        };
        const auto below = AsOrdinaryUser(dir.path(), walk({root}));
        // Here locked is itself a start folder rather than one found below. The mode of locked is
        // put back right after this run and before any check, so the tree can be removed even if a
        // comparison fails.
        const auto start = AsOrdinaryUser(dir.path(), walk({root + "locked/", root + "z/"}));
        ::chmod(QFile::encodeName(root + "locked").constData(), 0755);
        if (!below || !start)
            QSKIP("cannot run as an ordinary user here");
        // locked and its inner folder are absent, while z after it is still walked.
        QCOMPARE(*below, (QStringList{root, root + "open/", root + "z/", root + "open/inner/"}));
        // The start folder itself goes; the one after it is still handled.
        QCOMPARE(*start, QStringList{root + "z/"});
    }

    // A folder that may be read but not searched: its names can be read, its files cannot
    // be opened. Nothing of it is listed, and the walk still keeps the folder itself.
    void filesOfAFolderThatCannotBeSearchedAreNotListed() {
        QTemporaryDir dir(QStringLiteral("/tmp/vm-walker-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        QVERIFY(MakeFolder(d + "/noSearch"));
        QVERIFY(Touch(d + "/noSearch/n.jpg"));
        QVERIFY(Touch(d + "/noSearch/.h.jpg"));
        QVERIFY(MakeFolder(d + "/open"));
        QVERIFY(Touch(d + "/open/o.jpg"));
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0755) == 0);
        // 0744 leaves others read but not search rights on noSearch, so the dropped user can read
        // its names but look up nothing inside.
        QVERIFY(::chmod(QFile::encodeName(d + "/noSearch").constData(), 0744) == 0);

        const auto result = AsOrdinaryUser(d, [d] {
            QStringList seen;
            // A listed name that is not a regular file would carry a "!", showing an entry that
            // could not be looked up.
            for (const QString& folder : {d + "/noSearch", d + "/open"})
                for (const QString& name : ListFolderFiles(folder, "*.*"))
                    seen << folder + "/" + name +
                                (QFileInfo(folder + "/" + name).isFile() ? "" : "!");
            QuietDesktop desktop;
            QStringList walked{d + "/noSearch/"};
            AppendSubFolders(walked, SubFolderLevels::All, desktop);
            return seen + walked;
        });
        ::chmod(QFile::encodeName(d + "/noSearch").constData(), 0755);
        if (!result)
            QSKIP("cannot run as an ordinary user here");
        // noSearch gives no files though it holds two, and the walk keeps noSearch as its start
        // folder.
        QCOMPARE(*result, (QStringList{d + "/open/o.jpg", d + "/noSearch/"}));
    }

    // A link into a folder the user may not enter (another user's private folder): the
    // link is an entry that cannot be read, its folder and the rest of the tree are walked.
    // Named to come first, where it once emptied the whole walk.
    void linkIntoAFolderThatCannotBeEnteredIsPassedOver() {
        QTemporaryDir dir(QStringLiteral("/tmp/vm-walker-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        const QString root = d + "/DCIM/";
        QVERIFY(MakeFolder(root + "100CANON"));
        QVERIFY(MakeFolder(root + "101CANON/deeper"));
        QVERIFY(Touch(root + "IMG_0001.JPG"));
        QVERIFY(Touch(root + "100CANON/IMG_0001.JPG"));
        QVERIFY(Touch(root + "101CANON/IMG_0001.JPG"));
        QVERIFY(MakeFolder(d + "/private/album"));
        QVERIFY(Touch(d + "/private/secret.jpg"));
        QVERIFY(QFile::link(d + "/private/album", root + "0-album"));
        QVERIFY(QFile::link(d + "/private/secret.jpg", root + "0-secret.jpg"));
        QVERIFY(QFile::link(d + "/private/album", root + "101CANON/0-album"));
        QVERIFY(::chmod(QFile::encodeName(d).constData(), 0755) == 0);
        // 0700 keeps everyone but the owner out of private, so every link into it leads somewhere
        // the dropped user cannot enter.
        QVERIFY(::chmod(QFile::encodeName(d + "/private").constData(), 0700) == 0);

        const auto result = AsOrdinaryUser(d, [root] {
            QuietDesktop desktop;
            QStringList walked{root};
            AppendSubFolders(walked, SubFolderLevels::All, desktop);
            QStringList files;
            // Files are listed for every walked folder, so the check covers both that the walk
            // goes on and that links into private give nothing.
            for (const QString& folder : walked)
                for (const QString& name : ListFolderFiles(folder, "*.*"))
                    files << folder + name;
            return walked + files;
        });
        if (!result)
            QSKIP("cannot run as an ordinary user here");
        // A user who is not root runs the job as the owner of private, who can enter it, so the
        // comparison only runs when root drops to another user.
        if (::geteuid() != 0 &&
            !::access(QFile::encodeName(d + "/private/album").constData(), X_OK))
            QSKIP("the private folder can be entered here");
        // Neither link to the album nor the link to secret.jpg appears, while both camera folders,
        // deeper and every real image do.
        QCOMPARE(*result,
                 (QStringList{root, root + "100CANON/", root + "101CANON/",
                              root + "101CANON/deeper/", root + "IMG_0001.JPG",
                              root + "100CANON/IMG_0001.JPG", root + "101CANON/IMG_0001.JPG"}));
    }

    // Trash folders and lost+found are hidden system folders: neither listed nor entered,
    // so adding one's home folder does not bring deleted photos back.
    void trashAndLostFoundAreLeftOut() {
        QTemporaryDir dir;
        const QString d = dir.path();
        // XDG_DATA_HOME is pointed into the temporary home so that tree's Trash is the user's
        // trash; the old value is put back afterwards, and an unset variable stays unset.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(d + "/home/.local/share"));
        const QString home = d + "/home/";
        QVERIFY(MakeFolder(home + ".local/share/Trash/files/old"));
        QVERIFY(MakeFolder(home + ".local/share/apps"));
        QVERIFY(MakeFolder(home + "Pictures/Trash"));       // not the trash: walked
        QVERIFY(MakeFolder(home + "Pictures/.Trash-1000")); // not at the top of a mount
        QVERIFY(MakeFolder(home + "Pictures/lost+found"));  // likewise
        QVERIFY(QFile::link(home + ".local/share/Trash", home + "trash-link"));
        const QStringList walked = Walk(home);
        // Both answers are taken while the variable still points into the test tree.
        const bool link = IsSystemFolder(home + "trash-link");
        const bool trash = IsSystemFolder(home + ".local/share/Trash/");
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
        // The whole Trash folder is left out and trash-link is not followed. Pictures/Trash,
        // .Trash-1000 and lost+found below the top of a mount are walked like any folder.
        QCOMPARE(walked.join('\n'),
                 (QStringList{home, home + ".local/", home + "Pictures/", home + ".local/share/",
                              home + "Pictures/.Trash-1000/", home + "Pictures/lost+found/",
                              home + "Pictures/Trash/", home + ".local/share/apps/"})
                     .join('\n'));
        QVERIFY(!IsSystemFolder(home + "Pictures/Trash"));
        QVERIFY(!IsSystemFolder(home + "Pictures/lost+found"));
        QVERIFY(link);
        QVERIFY(trash);
    }

    // At the top of a mount (here the tmpfs of /dev/shm, and the root's lost+found).
    void trashAtTheTopOfAMountIsASystemFolder() {
        // Only where the root has a lost+found: it must be a system folder carrying both the
        // system and the hidden bits.
        if (QFileInfo::exists("/lost+found")) {
            QVERIFY(IsSystemFolder("/lost+found"));
            QCOMPARE(FileAttributes("/lost+found").value_or(0) & (AttrSystem | AttrHidden),
                     AttrSystem | AttrHidden);
        }
        struct stat shm, dev;
        // A mount top is needed: /dev/shm must be on another device than /dev and writable, or the
        // test is skipped.
        if (::stat("/dev/shm", &shm) != 0 || ::stat("/dev", &dev) != 0 ||
            shm.st_dev == dev.st_dev || ::access("/dev/shm", W_OK) != 0)
            QSKIP("no writable mount top here");
        // .Trash- directly under the mount top is a system folder; the same name one level down,
        // under plain, is not.
        const QString trash = QString("/dev/shm/.Trash-%1").arg(4000 + ::getpid() % 50000);
        const QString plain = QString("/dev/shm/vm-walker-%1").arg(::getpid());
        QVERIFY(MakeFolder(trash + "/files"));
        QVERIFY(MakeFolder(plain + "/.Trash-1000"));
        // Answers are taken and both folders removed before any check, so a failed check leaves
        // nothing behind in the shared mount.
        const bool top = IsSystemFolder(trash);
        const bool below = IsSystemFolder(plain + "/.Trash-1000");
        const QStringList walked = Walk("/dev/shm/");
        QDir(trash).removeRecursively();
        QDir(plain).removeRecursively();
        QVERIFY(top);
        QVERIFY(!below);
        QVERIFY(!walked.contains(trash + "/"));
        QVERIFY(!walked.contains(trash + "/files/"));
        QVERIFY(walked.contains(plain + "/.Trash-1000/"));
    }

    void folderThatVanishedIsTakenOutAndTheOthersGoOn() {
        QTemporaryDir dir;
        const QString root = dir.path() + "/P/";
        QVERIFY(MakeFolder(root + "A/A1"));
        QVERIFY(MakeFolder(root + "B/B1"));
        test::ScriptedDesktop desktop;
        // The walk yields once for P, once for each of its sub-folders A and B, then once
        // for A just before A is looked into: A goes away at that moment.
        int yields = 0;
        desktop.onYield = [&] {
            if (++yields == 4)
                QVERIFY(QDir(root + "A").removeRecursively());
        };
        QStringList list{root};
        AppendSubFolders(list, SubFolderLevels::All, desktop);
        // A is taken out with what was below it, B and B1 are still walked, and no box is shown.
        QCOMPARE(list, (QStringList{root, root + "B/", root + "B/B1/"}));
        QVERIFY(desktop.boxes.isEmpty());
    }

    void missingFoldersAndFilesInTheListAreLeftAlone() {
        QTemporaryDir dir;
        QVERIFY(MakeFolder(dir.path() + "/P/A"));
        QVERIFY(Touch(dir.path() + "/f.jpg"));
        test::ScriptedDesktop desktop;
        // Entries that are missing or are files stay where they are and are not walked; only P
        // gains its sub-folder, appended at the end.
        QStringList list{dir.path() + "/missing/", dir.path() + "/f.jpg/", dir.path() + "/P/"};
        AppendSubFolders(list, SubFolderLevels::All, desktop);
        QCOMPARE(list, (QStringList{dir.path() + "/missing/", dir.path() + "/f.jpg/",
                                    dir.path() + "/P/", dir.path() + "/P/A/"}));
    }

    void theWindowIsServedAfterEachFolder() {
        QTemporaryDir dir;
        const QString root = dir.path() + "/P/";
        // Twenty folders with one child each give 1 + 20 + 20 = 41 entries.
        for (int i = 0; i < 20; ++i)
            QVERIFY(MakeFolder(root + QString("F%1/G").arg(i)));
        test::ScriptedDesktop desktop;
        int yields = 0;
        desktop.onYield = [&] { ++yields; };
        QStringList list{root};
        AppendSubFolders(list, SubFolderLevels::All, desktop);
        QCOMPARE(list.size(), 41);
        // At least one yield per folder in the list; the count is printed on failure.
        QVERIFY2(yields >= 41, qPrintable(QString::number(yields)));
    }

    void listFolderFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        // Matching ignores case, and hidden names and links to files are taken. The result is
        // sorted by name, case aside. dir.jpg, dead.jpg and pipe.jpg are not taken.
        QTest::newRow("*.jpg") << "*.jpg"
                               << QStringList{".hidden.jpg",    "a.jpg",     "B.JPG",
                                              "it's \"q\".jpg", "link.jpg",  "sp ace.jpg",
                                              "star*.jpg",      "what?.jpg", "~t.jpg",
                                              "Фото.JpG"};
        QTest::newRow("case aside")
            << "*.JPG"
            << QStringList{".hidden.jpg", "a.jpg",     "B.JPG",     "it's \"q\".jpg", "link.jpg",
                           "sp ace.jpg",  "star*.jpg", "what?.jpg", "~t.jpg",         "Фото.JpG"};
        // c.jpeg comes in as well; dir.jpg, dead.jpg and pipe.jpg still stay out.
        QTest::newRow("*.* takes names without a dot")
            << "*.*" << QStringList{".hidden.jpg",    "a.jpg",     "B.JPG",  "c.jpeg",
                                    "it's \"q\".jpg", "link.jpg",  "noext",  "sp ace.jpg",
                                    "star*.jpg",      "what?.jpg", "~t.jpg", "Фото.JpG"};
        QTest::newRow("? is one character") << "?.jp?" << QStringList{"a.jpg", "B.JPG"};
        QTest::newRow("a star in the pattern") << "star*" << QStringList{"star*.jpg"};
        QTest::newRow("a.* takes a and a.x") << "a.*" << QStringList{"a.jpg"};
        // A pattern with two dots needs two dots in the name, which no file has.
        QTest::newRow("two dots") << "*..jpg" << QStringList{};
        QTest::newRow("none") << "*.txt" << QStringList{};
        // Several patterns give one sorted list with no name twice, though a.jpg matches both
        // *.JPG and a.*.
        QTest::newRow("several patterns, each name once")
            << "*.jpeg|*.JPG|a.*"
            << QStringList{".hidden.jpg",    "a.jpg",    "B.JPG",      "c.jpeg",
                           "it's \"q\".jpg", "link.jpg", "sp ace.jpg", "star*.jpg",
                           "what?.jpg",      "~t.jpg",   "Фото.JpG"};
    }
    void listFolderFiles() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString d = dir.path();
        for (const char* n : {"a.jpg", "B.JPG", "c.jpeg", "noext", ".hidden.jpg", "~t.jpg",
                              "sp ace.jpg", "it's \"q\".jpg", "star*.jpg", "what?.jpg", "Фото.JpG"})
            QVERIFY(Touch(d + "/" + QString::fromUtf8(n)));
        QVERIFY(MakeFolder(d + "/dir.jpg"));
        QVERIFY(QFile::link(d + "/a.jpg", d + "/link.jpg"));
        QVERIFY(QFile::link(d + "/gone.jpg", d + "/dead.jpg"));
        QVERIFY(::mkfifo(QFile::encodeName(d + "/pipe.jpg").constData(), 0600) == 0);
        // A '|' in the column means several patterns, which only ListFolderFileEntries takes.
        if (pattern.contains('|')) {
            QStringList names;
            for (const FolderFile& f : ListFolderFileEntries(d, pattern.split('|')))
                names << f.name;
            QCOMPARE(names, expected);
            return;
        }
        QCOMPARE(ListFolderFiles(d, pattern), expected);
        // A trailing separator on the folder gives the same list.
        QCOMPARE(ListFolderFiles(d + "/", pattern), expected);
    }

    void listFolderFilesEdges() {
        QTemporaryDir dir;
        // Zero-padded names make name order equal number order; all 130 must come back, the first
        // and last in place.
        for (int i = 0; i < 130; ++i)
            QVERIFY(Touch(dir.path() + QString("/img%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
        const QStringList names = ListFolderFiles(dir.path(), "*.jpg");
        QCOMPARE(names.size(), 130);
        QCOMPARE(names.first(), QStringLiteral("img000.jpg"));
        QCOMPARE(names.last(), QStringLiteral("img129.jpg"));
        // A missing folder and a path that is a file both give an empty list rather than an error.
        QVERIFY(ListFolderFiles(dir.path() + "/missing", "*.*").isEmpty());
        QVERIFY(ListFolderFiles(dir.path() + "/img000.jpg", "*.*").isEmpty());
    }

    // What the listing takes for an existing file: a hidden file and a link to one are listed;
    // a folder, a link that leads nowhere and a pipe are not.
    void listedNamesAreFilesThatExist() {
        QTemporaryDir dir;
        const QString d = dir.path();
        QVERIFY(Touch(d + "/.hidden.jpg"));
        QVERIFY(QFile::link(d + "/.hidden.jpg", d + "/link.jpg"));
        QVERIFY(QFile::link(d + "/missing.jpg", d + "/dead.jpg"));
        QVERIFY(MakeFolder(d + "/folder.jpg"));
        QVERIFY(::mkfifo(QFile::encodeName(d + "/pipe").constData(), 0600) == 0);
        // The pattern * takes every name, so the result shows exactly which entry kinds count as
        // files.
        QCOMPARE(ListFolderFiles(d, "*"), (QStringList{".hidden.jpg", "link.jpg"}));
    }

    // Names that are not UTF-8 text cannot stand in a path of ours: such a folder is neither
    // listed nor entered, and is counted unless the walk reaches it by another road; such a
    // file is not listed, and goes to the caller's list of unreadable names when it matches,
    // named as far as it can be read.
    void namesThatAreNotText() {
        test::RawTemporaryDir dir;
        const QString d = dir.path();
        const QByteArray raw = QFile::encodeName(d);
        for (const char* made :
             {"ok/in/", "\xff/deep/", "\xe9t\xe9.jpg", "\xe9t\xe9.txt", "a.jpg", "\xff.JPG"})
            QVERIFY(test::TouchRaw(d, made));
        // symlink takes raw bytes because the link's own name is not UTF-8.
        QVERIFY(::symlink("ok", raw + "/\xfe") == 0);       // another road into ok
        QVERIFY(::symlink("ok/in", raw + "/ok/\xfd") == 0); // and one into ok/in

        test::ScriptedDesktop desktop;
        QStringList list{d + "/"};
        UnlistedNames unlisted;
        AppendSubFolders(list, SubFolderLevels::All, desktop, &unlisted);
        // The byte-named folder under d is counted once and neither listed nor entered. The
        // byte-named links lead into ok and ok/in, which are reached by their readable names, so
        // they add no count.
        QCOMPARE(list, (QStringList{d + "/", d + "/ok/", d + "/ok/in/"}));
        QCOMPARE(unlisted.folders, 1);
        QCOMPARE(unlisted.files, 0);
        // unlisted.folder names where such a name was found, without a trailing separator.
        QCOMPARE(unlisted.folder, d);

        QList<FolderFile> unreadable;
        // With a list passed in, matching files whose names cannot be read go there, each
        // unreadable byte shown as the replacement character; the .txt name does not match and is
        // left out.
        const QList<FolderFile> files = ListFolderFileEntries(d, {"*.jpg"}, &unreadable);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name, QStringLiteral("a.jpg"));
        QStringList names;
        for (const FolderFile& f : unreadable)
            names << f.name;
        const QString unknown(QChar::ReplacementCharacter);
        QCOMPARE(names, (QStringList{unknown + ".JPG", unknown + "t" + unknown + ".jpg"}));
        // Without the caller's list they are simply not listed.
        QCOMPARE(ListFolderFiles(d, "*.*"), QStringList{"a.jpg"});
    }

    void controlOrQuestionMark_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("holds");
        QTest::newRow("plain") << "Holiday 2021" << false;
        QTest::newRow("cyrillic") << "Фото" << false;
        QTest::newRow("chinese") << "照片" << false;
        QTest::newRow("question mark") << "why?" << true;
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("DEL") << QString("a") + QChar(127) << true;
        // Code point 159 is the last C1 control and 160 the first after it, so the boundary is
        // checked on both sides.
        QTest::newRow("C1 control") << QString("a") + QChar(159) << true;
        QTest::newRow("just above C1") << QString("a") + QChar(160) << false;
        // Star and brackets are allowed, unlike '?'.
        QTest::newRow("star and brackets") << "*[x]" << false;
    }
    void controlOrQuestionMark() {
        QFETCH(QString, name);
        QFETCH(bool, holds);
        QCOMPARE(HasControlOrQuestionMark(name), holds);
    }
};

QTEST_GUILESS_MAIN(TestWalker)
#include "tst_walker.moc"
