#include "Paths.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

namespace vm {

QString GetDesktopFolder() {
    // No HOME, no home folder: the platform's answer would otherwise be the root folder.
    return DesktopFolderFrom(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                             qEnvironmentVariable("HOME"));
}

QString DesktopFolderFrom(const QString& desktop, const QString& home) {
    for (const QString& location : {desktop, home}) {
        if (location.isEmpty() || !IsDirectory(location).value_or(false))
            continue;
        QString path = QDir::toNativeSeparators(location);
        if (!path.endsWith(NativeSeparator))
            path += NativeSeparator;
        return path;
    }
    throw Failure(QStringLiteral("Invalid procedure call or argument"));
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
    if (native.contains('\0'))
        return std::nullopt;
    return native;
}

QStringView LastPathPart(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == NativeSeparator)
        --end;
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
    return AttributeValue(isLink, target.st_mode, LastPathPart(path));
}

int AttributeValue(bool isLink, unsigned targetMode, QStringView name) {
    int value = isLink ? AttrReparsePoint : 0;
    if (S_ISDIR(targetMode))
        value |= AttrDirectory;
    else if (S_ISREG(targetMode))
        value |= AttrArchive;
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
    return i >= 1 ? text.left(i) : text;
}

namespace {
QString collapsePairs(const QString& text, QChar sep) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == sep && i + 1 < text.size() && text[i + 1] == sep)
            ++i; // a pair becomes one; the scan goes on after the pair
    }
    return out;
}
} // namespace

QString CollapseBackslashes(const QString& path, QChar sep) {
    if (path.isEmpty() || path[0] != sep || sep != QLatin1Char('\\'))
        return collapsePairs(path, sep);
    qsizetype i = 0;
    while (i < path.size() && path[i] == sep)
        ++i;
    return QString(2, sep) + collapsePairs(path.mid(i), sep);
}

} // namespace vm
