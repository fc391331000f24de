/*
 * Keeps the program-wide title and application folder in function-local statics, which the setters
 * overwrite for the rest of the run, and reads the account's home folder from the password
 * database to fill in an unset HOME.
 */
#include "AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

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
// The folder of the running program, without a trailing separator (the root keeps its own).
QString ApplicationFolder() {
    // A non-empty override set by SetApplicationFolder wins over the program's real folder.
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}
} // namespace

QString ApplicationTitle() {
    return StoredTitle();
}
void SetApplicationTitle(const QString& t) {
    StoredTitle() = t;
}

QString InApplicationFolder(const QString& relative) {
    QString folder = ApplicationFolder();
    // The separator is added only when missing, so the root "/" gives "/" followed by the relative
    // name.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder + relative;
}
void SetApplicationFolder(const QString& folder) {
    FolderOverride() = folder;
}

} // namespace vm

namespace vm {

QString AccountHomeFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 4096));
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // When sysconf gives no size, 4096 bytes are tried first; on ERANGE the buffer doubles
        // until it reaches 1 MiB, after which the error gives the empty text.
        if (err == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (err != 0 || !found || !found->pw_dir)
            return {};
        return QFile::decodeName(found->pw_dir);
    }
}

void SettleHomeFolder() {
    // A HOME that is already set is left as it is.
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    const QString home = AccountHomeFolder();
    if (!home.isEmpty())
        qputenv("HOME", QFile::encodeName(home));
}

} // namespace vm
