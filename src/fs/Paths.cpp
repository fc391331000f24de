/*
 * Finds the desktop folder, reads what the file system tells of a path through stat and lstat on
 * its encoded form, and splits and tidies path texts. IsDirectory, FileAttributes and
 * IsSystemFolder all go through NativePath, so an empty path or one holding NUL gives no value or
 * false before any file system call. The text helpers take the separator as an argument and touch
 * no file.
 */
#include "Paths.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <sys/stat.h>

namespace vm {

QString GetDesktopFolder() {
    // No HOME, no home folder: the platform's answer would otherwise be the root folder.
    return DesktopFolderFrom(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                             qEnvironmentVariable("HOME"));
}

QString DesktopFolderFrom(const QString& desktop, const QString& home) {
    // The desktop location is tried before the home folder; one that is empty or no existing
    // folder is skipped, so with no desktop folder and home "/h" the result is "/h/".
    for (const QString& location : {desktop, home}) {
        if (location.isEmpty() || !IsDirectory(location).value_or(false))
            continue;
        QString path = QDir::toNativeSeparators(location);
        if (!path.endsWith(NativeSeparator))
            path += NativeSeparator;
        return path;
    }
    throw Failure(errors::InvalidCall);
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists();
}

std::optional<QByteArray> NativePath(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    QByteArray native = QFile::encodeName(path);
    // The C calls would read the name only up to an embedded NUL and so reach another file.
    if (native.contains('\0'))
        return std::nullopt;
    return native;
}

QStringView LastPathPart(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == NativeSeparator)
        --end;
    // The separator at position 0 is never skipped; for "/a/b//" end stops at 4 and the search
    // back from 3 finds 2, giving "b", while "/" gives the empty name.
    const qsizetype start = path.lastIndexOf(NativeSeparator, end - 1) + 1;
    return QStringView(path).mid(start, end - start);
}

std::optional<bool> IsDirectory(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    if (!native || ::stat(native->constData(), &st) != 0)
        return std::nullopt;
    return S_ISDIR(st.st_mode);
}

std::optional<int> FileAttributes(const QString& path) {
    const auto native = NativePath(path);
    struct stat own;
    if (!native || ::lstat(native->constData(), &own) != 0)
        return std::nullopt;
    struct stat target = own;
    const bool isLink = S_ISLNK(own.st_mode);
    if (isLink && ::stat(native->constData(), &target) != 0)
        target = own; // a dangling link is only a link
    int value = AttributeValue(isLink, target.st_mode, LastPathPart(path));
    if (S_ISDIR(target.st_mode) && IsSystemFolder(path))
        value |= AttrSystem | AttrHidden;
    return value;
}

namespace {
bool SameFile(const QByteArray& a, const struct stat& st) {
    struct stat other;
    return ::stat(a.constData(), &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

// The user's own trash: $XDG_DATA_HOME/Trash, the data folder being ~/.local/share when the
// variable is unset or not an absolute path.
QByteArray HomeTrash() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!data.startsWith(NativeSeparator))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QFile::encodeName(data + QStringLiteral("/Trash"));
}
} // namespace

bool IsSystemFolder(const QString& path) {
    const QStringView name = LastPathPart(path);
    const bool homeTrashName = name == QLatin1String("Trash");
    bool topName = name == QLatin1String("lost+found") || name == QLatin1String(".Trash");
    // The part after ".Trash-" must be at least one digit and nothing else: ".Trash-1000" counts,
    // ".Trash-" and ".Trash-x" do not.
    if (!topName && name.startsWith(QLatin1String(".Trash-")) && name.size() > 7)
        topName = std::all_of(name.begin() + 7, name.end(), [](QChar c) { return c.isDigit(); });
    if (!homeTrashName && !topName) {
        // A link under another name counts as the folder it leads to (a trailing separator
        // would make the file system look through the link).
        QString link = path;
        while (link.size() > 1 && link.endsWith(NativeSeparator))
            link.chop(1);
        const auto native = NativePath(link);
        struct stat own;
        if (!native || ::lstat(native->constData(), &own) != 0 || !S_ISLNK(own.st_mode))
            return false;
        const QString real = QFileInfo(link).canonicalFilePath();
        // The canonical path holds no links, so the call on it recurses at most once; an empty
        // result, as for a link that leads nowhere, gives false.
        return !real.isEmpty() && real != link && IsSystemFolder(real);
    }
    const auto native = NativePath(path);
    struct stat st;
    if (!native || ::stat(native->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // A folder named "Trash" counts only when it is the very folder HomeTrash names, compared by
    // device and inode.
    if (homeTrashName)
        return SameFile(HomeTrash(), st);
    // At the top of a mount: its parent is the mount's top folder, whose own parent lies on
    // another device, or which is its own parent (the root).
    struct stat parent, grandParent;
    // If /mnt/usb is a mount, for "/mnt/usb/lost+found" the parent /mnt/usb and the grandparent
    // /mnt lie on different devices; for "/lost+found" both are the root, one inode.
    if (::stat((*native + "/..").constData(), &parent) != 0 ||
        ::stat((*native + "/../..").constData(), &grandParent) != 0)
        return false;
    return parent.st_dev != grandParent.st_dev || parent.st_ino == grandParent.st_ino;
}

int AttributeValue(bool isLink, unsigned targetMode, QStringView name) {
    int value = isLink ? AttrReparsePoint : 0;
    // A link that leads to neither a folder nor a regular file, or nowhere, gets neither the
    // directory nor the archive bit.
    if (S_ISDIR(targetMode))
        value |= AttrDirectory;
    else if (S_ISREG(targetMode))
        value |= AttrArchive;
    // Only the owner's write bit is read, whoever runs the program.
    if (!(targetMode & S_IWUSR))
        value |= AttrReadOnly;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        value |= AttrHidden;
    return value;
}

QString GetFileName(const QString& path, QChar sep) {
    const qsizetype i = path.lastIndexOf(sep);
    return i < 0 ? path : path.mid(i + 1);
}

QString GetFolderPart(const QString& path, QChar sep) {
    const qsizetype i = path.lastIndexOf(sep);
    return i < 0 ? QString() : path.left(i + 1);
}

QString StripExtension(const QString& text) {
    if (text.isEmpty())
        return text;
    const qsizetype i = text.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 is no extension: ".profile" stays whole, while "a.b.c" gives "a.b".
    return i >= 1 ? text.left(i) : text;
}

namespace {
QString CollapsePairs(const QString& text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // A run of three becomes two: the third separator is taken alone, so "///" gives "//".
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i; // a pair becomes one; the scan goes on after the pair
    }
    return out;
}
} // namespace

QString CollapseSeparators(const QString& path, QChar sep) {
    // Only the backslash with a leading separator takes the prefix road; with "/" a leading pair
    // is collapsed like any other.
    if (path.isEmpty() || path[0] != sep || sep != QLatin1Char('\\'))
        return CollapsePairs(path, sep);
    qsizetype i = 0;
    while (i < path.size() && path[i] == sep)
        ++i;
    // Every leading run, even a single backslash, becomes exactly two: "\a" gives "\\a", and
    // "\\\srv\\x" gives "\\srv\x".
    return QString(2, sep) + CollapsePairs(path.mid(i), sep);
}

} // namespace vm
