#include "FolderAdd.h"

namespace vm {

// First version: the walk lands with the folder-walking work.
void AddFolderTreeFiles(FileListModel&, Desktop&, const QString&, const QString&) {}

void AddDroppedPaths(FileListModel& list, Desktop& desktop, const QStringList& paths) {
    for (const QString& p : paths)
        AddFolderTreeFiles(list, desktop, p, QStringLiteral("*.*"));
}

} // namespace vm
