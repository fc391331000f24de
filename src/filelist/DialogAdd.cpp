#include "DialogAdd.h"
#include "BadCharacters.h"

#include "platform/AppInfo.h"

namespace vm {

QStringList ChosenPaths(const QString& dialogResult, QChar sep) {
    const QStringList parts = dialogResult.split(QChar(0));
    if (parts.size() == 1)
        return parts;
    QStringList paths;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // A name that is a full path was chosen in another folder: it stands for itself.
        const bool full = parts[i].startsWith(sep);
        paths << CollapseBackslashes(full ? parts[i] : parts[0] + sep + parts[i], sep);
    }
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
    if (!trap.test(102, [&] { return !chosen.fileName.isEmpty(); }))
        return;
    QStringList parts;
    trap.run(104, [&] { parts = chosen.fileName.split(QChar(0)); });
    if (parts.size() == 1) {
        trap.run(106, [&] { list.append(parts[0]); });
        return;
    }
    QStringList paths;
    trap.run(108, [&] { paths = ChosenPaths(chosen.fileName); });
    for (const QString& path : paths) {
        if (trap.test(110, [&] { return CanReadAttributes(path); }))
            trap.run(112, [&] { list.append(path); });
        else
            trap.run(114, [&] { ReportBadCharacters(desktop, path); });
    }
}

} // namespace vm
