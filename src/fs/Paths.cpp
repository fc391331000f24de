#include "Paths.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vm {

QString GetDesktopFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        throw Failure(QStringLiteral("Invalid procedure call or argument"));
    QString path = QDir::toNativeSeparators(desktop);
    if (!path.endsWith(NativeSeparator))
        path += NativeSeparator;
    return path;
}

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists();
}

std::optional<bool> IsDirectory(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.isDir();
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
