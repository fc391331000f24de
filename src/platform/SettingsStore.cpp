#include "SettingsStore.h"
#include "Config.h"
#include "Failure.h"

#include <QSettings>

namespace vm {

SettingsStore::SettingsStore() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope,
                QString::fromLatin1(config::Organisation),
                QString::fromLatin1(config::ProductName));
    fileName_ = s.fileName();
}

SettingsStore::SettingsStore(QString fileName) : fileName_(std::move(fileName)) {}

QString SettingsStore::fileName() const {
    return fileName_;
}

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const {
    QSettings s(fileName_, QSettings::NativeFormat);
    s.sync(); // picks up what another instance wrote
    if (s.status() == QSettings::FormatError)
        throw Failure(QStringLiteral("The settings store cannot be read: %1").arg(fileName_));
    const QVariant v = s.value(key);
    if (!v.isValid())
        return defaultValue;
    return v.toString();
}

void SettingsStore::WriteSetting(const QString& key, const QString& value) {
    QSettings s(fileName_, QSettings::NativeFormat);
    s.setValue(key, value);
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Failure(
            QStringLiteral("The setting %1 could not be saved in %2").arg(key, fileName_));
}

bool ToTruthValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0.0;
    throw Failure(QStringLiteral("Type mismatch"));
}

QString FromTruthValue(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace vm
