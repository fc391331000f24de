#pragma once
// Folder and file listing for the adding roads.

#include "platform/Desktop.h"

#include <QString>
#include <QStringList>

namespace vm {

// How deep AppendSubFolders goes: the sub-folders of the listed folders only, or theirs too,
// down to the last level.
enum class SubFolderLevels { First, All };

// What a walk met but could not list: names that are not valid UTF-8 text cannot be written
// as text and back, so a path made of one would name no file. Counts add up over one walk
// (or several, for a drop of several folders); folder is where the first one was met,
// without a trailing separator.
struct UnlistedNames {
    int files = 0;
    int folders = 0;
    QString folder;
    bool any() const { return files > 0 || folders > 0; }
    void noteFile(const QString& in) { note(files, in); }
    void noteFolder(const QString& in) { note(folders, in); }
    void add(const UnlistedNames& other) {
        files += other.files;
        folders += other.folders;
        if (folder.isEmpty())
            folder = other.folder;
    }

private:
    void note(int& count, const QString& in) {
        ++count;
        if (folder.isEmpty())
            folder = in;
    }
};

// Extends a list of folders (each ending in the separator) by their sub-folders,
// level by level: the folders of one level follow the order of their parents, and under one
// parent they come sorted by name. A folder that itself cannot be read (permission denied,
// path not found) is removed from the list; an entry of it that cannot be reached (a link
// into a folder the user may not enter) is only passed over. Hidden system folders (the
// trash folders, lost+found) are neither listed nor entered. Each real folder is visited at most
// once per call, so links back to a parent cannot make the walk endless. Lets the window process
// events after each folder. A sub-folder whose name is not valid UTF-8 is neither listed nor
// entered; it is counted in unlisted when given.
void AppendSubFolders(QStringList& folders, SubFolderLevels levels, Desktop& desktop,
                      UnlistedNames* unlisted = nullptr);
// True when a folder name holds a control character or "?": the walk neither lists nor enters
// such a folder.
bool HasControlOrQuestionMark(const QString& name);
// Names of the files (never folders) of one folder that match a wildcard pattern such as
// "*.jpg" or "*.*", letters matched without regard to case, hidden files included; sorted by
// name, so the same folder always gives the same order. In a pattern "*" stands for any run of
// characters and "?" for one character; a pattern that ends in ".*" also matches the name
// without that part, so "*.*" matches every name, also one without a dot. Only what opens as an
// ordinary file is listed (links followed): no pipes, devices or links that lead nowhere. A
// folder that cannot be read gives an empty list.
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
// Files whose names are not valid UTF-8 are not listed; when unreadable is given, those that
// match go there, in the same order and form, each name as far as it can be read (the bytes
// that are not text as U+FFFD). A name that matches any of the patterns is listed once.
QList<FolderFile> ListFolderFileEntries(const QString& folder, const QStringList& patterns,
                                        QList<FolderFile>* unreadable = nullptr);

} // namespace vm
