#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vm::test {

QString UseTemporarySettings() {
    static QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QStandardPaths::setTestModeEnabled(true);
    return dir.path();
}

QString BuildAppFolder() {
    return QString::fromUtf8(VM_APP_DIR);
}
QString Jpeg2SwfPath() {
    return QString::fromUtf8(VM_JPEG2SWF);
}
QString SourceFolder() {
    return QString::fromUtf8(VM_SOURCE_DIR);
}

bool Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

QString WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QStringList RecordingSettings::writesOf(const QStringList& keys) const {
    QStringList out;
    for (const QString& w : writes)
        if (keys.contains(w.section(QLatin1Char('='), 0, 0)))
            out << w;
    return out;
}

void RecordingSettings::writeSetting(const QString& key, const QString& value) {
    writes << key + QLatin1Char('=') + value;
    SettingsStore::writeSetting(key, value);
}

} // namespace vm::test
