#pragma once
#include "FileListModel.h"
#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"
#include "platform/SettingsStore.h"

#include <QStringList>

namespace vm {

// Location text of the folder button's error trap.
inline constexpr char FolderButtonTrapLocation[] =
    "in Kestrowin2021/08/31.Form1.PushButton4_Click ";
// The folder button's question.
QString FolderExtensionPrompt();

// Appends the files of a folder tree that match the pattern, level by level.
void AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                        const QString& pattern);
// The same under a caller's error trap: a failure is reported at the step in force, and a
// failed skip test counts as passed.
void AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                        const QString& pattern, ErrorTrap* trap);

// Adds dropped paths in their order: a folder is walked with "*.*", anything else is
// appended as it stands. A path that fails in any way does not stop the others.
void AddDroppedPaths(FileListModel& list, Desktop& desktop, const QStringList& paths);

// "Add All JPG File(s) In Folder": asks for the extension and the folder, then adds the
// folder tree's matching files with the wait pointer shown. Carries its own error trap.
void AddAllFilesInFolder(FileListModel& list, SettingsStore& settings, Desktop& desktop);

} // namespace vm
