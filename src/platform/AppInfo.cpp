#include "AppInfo.h"

#include <QCoreApplication>
#include <QDir>

namespace vm {

namespace {
QString& title() {
    static QString t = QStringLiteral("Velmarrow");
    return t;
}
QString& folderOverride() {
    static QString f;
    return f;
}
} // namespace

QString ApplicationTitle() {
    return title();
}
void SetApplicationTitle(const QString& t) {
    title() = t;
}

QString ApplicationFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}
QString InApplicationFolder(const QString& relative) {
    QString folder = ApplicationFolder();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + relative;
}
void SetApplicationFolder(const QString& folder) {
    folderOverride() = folder;
}

} // namespace vm
