/*
 * Runs the file-open dialog under the error trap and appends its choice. A choice that overflowed
 * is refused with a box, and an empty one ends quietly. Several paths have their separators
 * collapsed and are checked one by one.
 */
#include "DialogAdd.h"
#include "UnreadablePath.h"

#include "platform/AppInfo.h"

namespace vm {

QStringList ChosenPaths(const QStringList& chosen, QChar sep) {
    // A single path is returned unchanged; only several are passed through CollapseSeparators.
    if (chosen.size() == 1)
        return chosen;
    QStringList paths;
    for (const QString& path : chosen)
        paths << CollapseSeparators(path, sep);
    return paths;
}

void AddFilesByDialog(FileListModel& list, Desktop& desktop, ErrorTrap& trap) {
    FileDialogResult chosen;
    trap.run(100, [&] {
        chosen =
            desktop.openFiles(QString::fromUtf8(AddFilesTitle), QString::fromUtf8(AddFilesFilter));
    });
    if (chosen.overflow) {
        desktop.messageBox(QStringLiteral("You've selected too many files to add.\r\r"
                                          "Please try adding via the \"Add All\" button."),
                           ApplicationTitle());
        return;
    }
    if (!trap.test(102, [&] { return !chosen.paths.isEmpty(); }))
        return;
    qsizetype count = 0;
    trap.run(104, [&] { count = chosen.paths.size(); });
    // One chosen file is appended as given, without the attribute check that each of several files
    // gets.
    if (count == 1) {
        trap.run(106, [&] { list.append(chosen.paths[0]); });
        return;
    }
    QStringList paths;
    trap.run(108, [&] { paths = ChosenPaths(chosen.paths); });
    for (const QString& path : paths)
        if (trap.test(110, [&] { return CanReadAttributes(path); }))
            trap.run(112, [&] { list.append(path); });
        else
            trap.run(114, [&] { ReportUnreadablePath(desktop, path); });
}

} // namespace vm
