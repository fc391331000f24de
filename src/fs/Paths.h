#pragma once
// Path and string helpers. The text functions take the separator, so they hold for the
// backslash form as well as for this platform's "/".

#include <QChar>
#include <QString>
#include <optional>

namespace vm {

inline constexpr QChar NativeSeparator = QLatin1Char('/');

// The user's desktop folder followed by the separator; throws vm::Failure when the
// platform knows no desktop folder.
QString GetDesktopFolder();

// True when the path names something whose date can be read; never fails.
bool FileExists(const QString& path);
// True for a folder, false for anything else that exists, no value when the attributes
// cannot be read; never fails.
std::optional<bool> IsDirectory(const QString& path);

// The part after the last separator.
QString GetFileName(const QString& path, QChar sep = NativeSeparator);
// The part up to and including the last separator; empty without one.
QString GetFolderPart(const QString& path, QChar sep = NativeSeparator);
// The text before its last "." when that dot stands at position 2 or later.
QString StripExtension(const QString& text);
// Doubled separators reduced to one in one left-to-right pass. With the backslash a
// leading run becomes exactly two (a network prefix); "/" has no network prefix, so there
// the whole text is reduced alike.
QString CollapseBackslashes(const QString& path, QChar sep = NativeSeparator);

} // namespace vm
