#pragma once
// Folder and file listing for the adding roads.

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>

namespace vm {

// Extends a list of folders (each ending in the separator) by all their sub-folders,
// level by level: the folders of one level follow the order of their parents, and under one
// parent they come sorted by name. A folder that itself cannot be read (permission denied,
// path not found) is removed from the list; an entry of it that cannot be reached (a link
// into a folder the user may not enter) is only passed over. Hidden system folders (the
// trash folders, lost+found) are neither listed nor entered. Each real folder is visited at most
// once per call, so links back to a parent cannot make the walk endless. Lets the window process
// events after each folder.
void GetSubDirectories2016(QStringList& folders, bool recurse, Desktop& desktop);
// True when a folder name holds a control character or "?".
bool HasBadCharacters(const QString& name);
// Names of the files (never folders) of one folder that match a wildcard pattern such as
// "*.jpg" or "*.*", letters matched without regard to case, hidden files included; sorted by
// name, so the same folder always gives the same order. A folder that cannot be read gives
// an empty list.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);
// A listed file, and whether its attribute value (see FileAttributes) is exactly 34, hidden
// and archive and nothing else: an ordinary file whose name begins with "." and that its
// owner may write.
struct FolderFile {
    QString name;
    bool onlyHiddenAndArchive = false;
};
// ListFolderFiles with that test made in the same pass. The file system is asked about a
// name only when the listing does not already tell (links, hidden names, unknown kinds).
QList<FolderFile> ListFolderFileEntries(const QString& folder, const QString& pattern);
// The same for several patterns: a name that matches any of them is listed once.
QList<FolderFile> ListFolderFileEntries(const QString& folder, const QStringList& patterns);
// True when the path names an existing file that can be opened.
bool IsExistingFile(const QString& path);

// Wildcard match: "*" any run of characters, "?" one character, letters without regard to
// case; a pattern that ends in ".*" also matches the name without that part, so "*.*"
// matches every name, also one without a dot.
bool MatchesWildcard(const QString& name, const QString& pattern);
// The order ListFolderFiles and the walker use: by name without regard to case, ties
// broken by the exact text.
bool NameLess(const QString& a, const QString& b);

} // namespace vm
