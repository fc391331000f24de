#pragma once
#include "FileListModel.h"
#include "fs/DirectoryWalker.h"
#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"
#include "platform/SettingsStore.h"

#include <QStringList>

namespace vm {

// The file patterns of an answer to the extension question: each extension becomes
// "*." and the extension. Blanks around it and a leading "*." or "." are dropped; several
// extensions may be separated by blanks, commas or semicolons. "*" gives "*.*". No pattern
// when the answer holds no extension.
QStringList ExtensionPatterns(const QString& answer);

// Appends the files of a folder tree that match the pattern, level by level. Gives back what
// the walk met but could not list (names that are not text), for the caller to tell once
// the walk is over.
UnlistedNames AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                                 const QString& pattern);
// The same with several patterns, a file that matches any of them added once, and under a
// caller's error trap: a failure is reported at the step in force, and a failed skip test
// counts as passed.
UnlistedNames AddFolderTreeFiles(FileListModel& list, Desktop& desktop, const QString& folder,
                                 const QStringList& patterns, ErrorTrap* trap);

void TellUnlistedNames(Desktop& desktop, const UnlistedNames& unlisted);

// Adds dropped paths in their order: a folder is walked with "*.*" (the window counts busy
// meanwhile), anything else is appended as it stands. A path that fails in any way does not
// stop the others. Gives back what the walks could not list, for the caller to tell in one
// box (TellUnlistedNames) once the drop is over.
UnlistedNames AddDroppedPaths(FileListModel& list, Desktop& desktop, const QStringList& paths);

// "Add All JPG File(s) In Folder": asks for the extension and the folder, then adds the
// folder tree's matching files with the wait pointer shown, and tells the names it could not
// list. Carries its own error trap.
void AddAllFilesInFolder(FileListModel& list, SettingsStore& settings, Desktop& desktop);

} // namespace vm
