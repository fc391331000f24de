#include "AppInfo.h"

#include <QCoreApplication>
#include <QDir>

namespace vm {

namespace {
QString& StoredTitle() {
    static QString t = QStringLiteral("Velmarrow");
    return t;
}
QString& FolderOverride() {
    static QString f;
    return f;
}
} // namespace

QString ApplicationTitle() {
    return StoredTitle();
}
void SetApplicationTitle(const QString& t) {
    StoredTitle() = t;
}

QString ApplicationFolder() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}
QString InApplicationFolder(const QString& relative) {
    QString folder = ApplicationFolder();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + relative;
}
void SetApplicationFolder(const QString& folder) {
    FolderOverride() = folder;
}

} // namespace vm
