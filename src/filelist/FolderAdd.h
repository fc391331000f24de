#pragma once
#include "FileListModel.h"
#include "platform/Desktop.h"

namespace vm {

// Appends the files of a folder tree that match the pattern, level by level.
void AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                        const QString& pattern);

} // namespace vm
