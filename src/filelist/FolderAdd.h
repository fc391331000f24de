#pragma once
#include "FileListModel.h"
#include "platform/Desktop.h"

#include <QStringList>

namespace vm {

// Appends the files of a folder tree that match the pattern, level by level.
void AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                        const QString& pattern);

// Adds dropped paths in their order: a folder is walked with "*.*", anything else is
// appended as it stands.
void AddDroppedPaths(FileListModel& list, Desktop& desktop, const QStringList& paths);

} // namespace vm
