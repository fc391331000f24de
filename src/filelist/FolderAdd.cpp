#include "FolderAdd.h"
#include "BusyHold.h"
#include "fs/DirectoryWalker.h"
#include "fs/FolderBrowser.h"
#include "fs/Paths.h"
#include "platform/AppInfo.h"

#include <QRegularExpression>

namespace vm {

namespace {

// The folder button's question.
QString FolderExtensionPrompt() {
    return QStringLiteral("Enter file extension to load:\r\r"
                          "(* for all files, txt for all txt files, doc for all doc files, etc.)");
}

} // namespace

UnlistedNames AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                                 const QString& pattern) {
    return AddFolderTreeFiles(list, desktop, folder, QStringList{pattern}, nullptr);
}

QStringList ExtensionPatterns(const QString& answer) {
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    QStringList patterns;
    for (QString extension : answer.split(separators, Qt::SkipEmptyParts)) {
        if (extension.startsWith(QLatin1String("*.")))
            extension.remove(0, 2);
        else if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (extension.isEmpty())
            continue;
        const QString pattern = QStringLiteral("*.") + extension;
        if (!patterns.contains(pattern, Qt::CaseInsensitive))
            patterns << pattern;
    }
    return patterns;
}

UnlistedNames AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                                 const QStringList& patterns, ErrorTrap* trap) {
    // One step: a failure goes to the caller's trap, or is passed over without one.
    auto step = [trap](auto&& body) {
        if (trap) {
            trap->guard(body);
            return;
        }
        try {
            body();
        } catch (...) {
        }
    };
    // A skip test: a test that fails counts as passed, so the file goes on.
    auto skip = [&step](auto&& test) {
        bool answer = false;
        step([&] { answer = test(); });
        return answer;
    };

    UnlistedNames unlisted;
    QStringList folders{folder + NativeSeparator};
    step([&] { AppendSubFolders(folders, SubFolderLevels::All, desktop, &unlisted); });

    // While rows arrive the window is served about 20 times a second: often enough to
    // repaint, seldom enough that laying out a long list again does not slow the adding.
    constexpr double ServeEvery = 0.05;
    double served = 0;
    step([&] { served = desktop.now(); });
    for (const QString& entry : std::as_const(folders)) {
        const QString dir = entry.chopped(1);
        // The listing has already made sure each name is an existing file and made the
        // attribute test, so the skip tests below need no further request.
        QList<FolderFile> files, unreadable;
        step([&] { files = ListFolderFileEntries(dir, patterns, &unreadable); });
        for (const FolderFile& file : std::as_const(files)) {
            if (skip([&] { return file.name.startsWith(QLatin1Char('~')); }))
                continue;
            const QString path = dir + NativeSeparator + file.name;
            if (skip([&] { return file.onlyHiddenAndArchive; }))
                continue;
            step([&] { list.append(CollapseSeparators(path)); });
        }
        // Of the names that are not text, those the same tests would have let through are
        // the ones the user misses.
        for (const FolderFile& file : std::as_const(unreadable))
            if (!file.name.startsWith(QLatin1Char('~')) && !file.onlyHiddenAndArchive)
                unlisted.noteFile(dir.isEmpty() ? QString(NativeSeparator) : dir);
        step([&] {
            if (desktop.now() - served >= ServeEvery) {
                desktop.processEvents();
                served = desktop.now();
            }
        });
    }
    return unlisted;
}

namespace {

// The box after a walk that met names it could not list: how many files and folders, and
// the folder of one of them. Nothing when there were none.
QString UnlistedNamesMessage(const UnlistedNames& unlisted) {
    if (!unlisted.any())
        return {};
    auto count = [](int n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QStringList what;
    if (unlisted.files > 0)
        what << count(unlisted.files, "file", "files");
    if (unlisted.folders > 0)
        what << count(unlisted.folders, "folder", "folders");
    const bool one = unlisted.files + unlisted.folders == 1;
    const QString lineBreak = QStringLiteral("\r\n");
    return what.join(QLatin1String(" and ")) +
           (one ? QStringLiteral(" could not be added: its name is not valid UTF-8 text, so "
                                 "this program cannot name it.")
                : QStringLiteral(" could not be added: their names are not valid UTF-8 text, so "
                                 "this program cannot name them.")) +
           lineBreak + lineBreak +
           (one ? QStringLiteral("It is in this folder:")
                : QStringLiteral("One of them is in this folder:")) +
           lineBreak + unlisted.folder + lineBreak + lineBreak +
           (one ? QStringLiteral("Give it a new name, in a file manager for example, and add it "
                                 "again.")
                : QStringLiteral("Give them new names, in a file manager for example, and add "
                                 "them again."));
}

} // namespace

void TellUnlistedNames(Desktop& desktop, const UnlistedNames& unlisted) {
    if (unlisted.any())
        desktop.messageBox(UnlistedNamesMessage(unlisted), ApplicationTitle(), BoxIcon::None);
}

UnlistedNames AddDroppedPaths(FileListModel& list, Desktop& desktop, BusyState& busy,
                              const QStringList& paths) {
    UnlistedNames unlisted;
    for (const QString& path : paths) {
        try {
            if (IsDirectory(path).value_or(false)) {
                QString folder = path;
                while (folder.size() > 1 && folder.endsWith(NativeSeparator))
                    folder.chop(1);
                // The walk counts busy like the folder button's: rows must not be
                // removed under it.
                BusyHold walk(busy);
                walk.hold();
                unlisted.add(AddFolderTreeFiles(list, desktop, folder, QStringLiteral("*.*")));
            } else {
                list.append(path);
            }
        } catch (...) {
            // The drop has no report of its own; the other paths still count.
        }
    }
    return unlisted;
}

void AddAllFilesInFolder(FileListModel& list, SettingsStore& settings, Desktop& desktop,
                         BusyState& busy) {
    ErrorTrap trap(desktop, TrapLocation(trapsite::AddFolderButton));

    QString answer;
    trap.run(100, [&] {
        answer = desktop.inputBox(FolderExtensionPrompt(), ApplicationTitle(),
                                  settings.read(setting::Extension));
    });
    if (trap.test(102, [&] { return !answer.isEmpty(); }))
        trap.run(104, [&] { settings.write(setting::Extension, answer); });
    // What the user typed is kept as typed; the patterns are read from it: blanks, a
    // leading "*." or ".", and several extensions separated by blanks, commas or semicolons.
    QStringList patterns;
    trap.run(106, [&] { patterns = ExtensionPatterns(answer); });
    if (trap.test(
            106, [&] { return answer.isEmpty() || patterns.isEmpty(); }, FailedTest::CountsFalse))
        return;

    QString rememberedFolder;
    trap.run(108, [&] { rememberedFolder = settings.read(setting::LastFolder); });
    QString chosen;
    trap.run(110, [&] {
        chosen =
            ShowFolderBrowser(desktop, QStringLiteral("Please select folder:"), rememberedFolder);
    });
    if (trap.test(
            112, [&] { return chosen.isEmpty(); }, FailedTest::CountsFalse))
        return;
    trap.run(114, [&] { rememberedFolder = chosen; });
    trap.run(116, [&] { settings.write(setting::LastFolder, rememberedFolder); });

    BusyHold walk(busy);
    trap.run(118, [&] { walk.hold(); });
    UnlistedNames unlisted;
    trap.run(120, [&] { unlisted = AddFolderTreeFiles(list, desktop, chosen, patterns, &trap); });
    trap.run(122, [&] { walk.release(); });
    trap.run(124, [&] { TellUnlistedNames(desktop, unlisted); });
}

} // namespace vm
