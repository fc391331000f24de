#pragma once
// Folder and file listing for the adding roads.

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>

namespace vm {

// Extends a list of folders (each ending in the separator) by all their sub-folders,
// level by level. Lets the window process events after each folder.
void GetSubDirectories2016(QStringList& folders, bool recurse, Desktop& desktop);
// True when a folder name holds a control character or "?".
bool HasBadCharacters(const QString& name);
// Names of the files (never folders) of one folder that match a wildcard pattern such as
// "*.jpg" or "*.*", letters matched without regard to case, hidden files included.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);
// True when the path names an existing file that can be opened.
bool IsExistingFile(const QString& path);

} // namespace vm
