#pragma once
// Path and string helpers. The text functions take the separator, so they hold for the
// backslash form as well as for this platform's "/".

#include <QChar>
#include <QString>
#include <optional>

namespace vm {

inline constexpr QChar NativeSeparator = QLatin1Char('/');

// The user's desktop folder followed by the separator; on a system without one (a fresh
// account, a server) the home folder instead. Throws vm::Failure when neither exists.
QString GetDesktopFolder();

// The first of the desktop location and the home folder that is an existing folder,
// followed by the separator; throws vm::Failure when neither is.
QString DesktopFolderFrom(const QString& desktop, const QString& home = {});

// True when the path names something whose date can be read; never fails.
bool FileExists(const QString& path);
// True for a folder, false for anything else that exists, no value when the attributes
// cannot be read; never fails.
std::optional<bool> IsDirectory(const QString& path);

// Attribute values as the adding roads test them, mapped onto this platform: directory 16;
// hidden 2 for a name that begins with "."; read-only 1 when the owner cannot write;
// archive 32 for a regular file; reparse point 1024 for a symbolic link; system 4 (and
// hidden 2) for the folders IsSystemFolder names.
enum FileAttribute : int {
    AttrReadOnly = 1,
    AttrHidden = 2,
    AttrSystem = 4,
    AttrDirectory = 16,
    AttrArchive = 32,
    AttrReparsePoint = 1024,
};
// The path as the file system takes it; no value for the empty text or a text holding NUL.
std::optional<QByteArray> NativePath(const QString& path);
// The name of the last part of a path; trailing separators do not count.
QStringView LastPathPart(const QString& path);

// The attribute value of a path, no value when it cannot be read; never fails. A symbolic
// link carries 1024 and the directory or archive bit of what it points to. A folder that
// IsSystemFolder names carries system and hidden.
std::optional<int> FileAttributes(const QString& path);
// Folders the system keeps for itself, which count as hidden system folders (hidden 2 and
// system 4): the user's trash ($XDG_DATA_HOME/Trash), and ".Trash", ".Trash-<uid>" and
// "lost+found" at the top of a mount. Never fails.
bool IsSystemFolder(const QString& path);
// The attribute value from what the file system told: whether the entry is a link, the mode
// of what it leads to (st_mode) and its name.
int AttributeValue(bool isLink, unsigned targetMode, QStringView name);

// The part after the last separator.
QString GetFileName(const QString& path, QChar sep = NativeSeparator);
// The part up to and including the last separator; empty without one.
QString GetFolderPart(const QString& path, QChar sep = NativeSeparator);
// The text before its last "." when that dot stands at position 2 or later.
QString StripExtension(const QString& text);
// Doubled separators reduced to one in one left-to-right pass. With the backslash a
// leading run becomes exactly two (a network prefix); "/" has no network prefix, so there
// the whole text is reduced alike.
QString CollapseSeparators(const QString& path, QChar sep = NativeSeparator);

} // namespace vm
