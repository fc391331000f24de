#include "SettingsStore.h"
#include "Config.h"
#include "Failure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace vm {

namespace {

QDateTime ModifiedTime(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() ? info.lastModified() : QDateTime();
}

// QSettings re-reads a file only when its size or modification time (in milliseconds)
// has changed since it last read it. Two writes of values of equal length within one
// millisecond would leave another instance with the older value, so every write moves the
// file's time strictly forward.
void MoveTimeForward(const QString& fileName, const QDateTime& before) {
    if (!before.isValid())
        return;
    QFile f(fileName);
    for (qint64 step : {1, 1000, 2000}) {
        const QDateTime now = ModifiedTime(fileName);
        if (!now.isValid() || now > before)
            return;
        if (!f.isOpen() && !f.open(QIODevice::ReadOnly))
            return;
        f.setFileTime(before.addMSecs(step), QFileDevice::FileModificationTime);
    }
}

// True when something that is no regular file stands at the name (a named pipe, a socket, a
// device, a folder): QSettings would open it as a file, and a named pipe nobody writes to
// would hold that open, and the program, for ever. Nothing at all there is fine.
bool IsNoRegularFile(const QString& fileName) {
    struct stat st;
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QString Refusal(const QString& fileName) {
    return QStringLiteral("The settings store %1 is not a regular file; settings are neither "
                          "read from it nor kept in it.")
        .arg(fileName);
}

// The file of the user's store as QSettings names it, found without reading it.
QString UserSettingsFileName() {
    // QSettings reads a store the moment it is named, so the name is found by naming one that
    // no program uses (nothing is found, nothing read), in the same folder of the same search
    // path (QSettings::setPath included): <folder>/<organisation>/<application>.conf.
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope,
                          QStringLiteral(".velmarrow-unused"), QStringLiteral("unused"));
    const QString folder = QFileInfo(QFileInfo(probe.fileName()).path()).path();
    return folder + QLatin1Char('/') + QString::fromLatin1(config::Organisation) +
           QLatin1Char('/') + QString::fromLatin1(config::ProductName) + QStringLiteral(".conf");
}

} // namespace

SettingsStore::SettingsStore() : fileName_(UserSettingsFileName()) {}

SettingsStore::SettingsStore(QString fileName) : fileName_(std::move(fileName)) {}

QString SettingsStore::fileName() const {
    return fileName_;
}

bool SettingsStore::refused() const {
    if (!IsNoRegularFile(fileName_)) {
        refusalTold_ = false;
        return false;
    }
    return true;
}

QString SettingsStore::readSetting(const QString& key, const QString& defaultValue) const {
    if (refused()) {
        // Told once, by whichever reached it first; meanwhile what was written is read back.
        const auto unsaved = unsaved_.constFind(key);
        readsFailing_ = true;
        if (!std::exchange(refusalTold_, true))
            throw Failure(Refusal(fileName_));
        return unsaved != unsaved_.cend() ? *unsaved : defaultValue;
    }
    QSettings s(fileName_, QSettings::NativeFormat);
    s.sync(); // picks up what another instance wrote
    // A sync also retries the changes that could not be saved (QSettings keeps them for the
    // file), so with writes failing an access error is theirs, not the reading's.
    const bool readFailed = s.status() == QSettings::FormatError ||
                            (s.status() == QSettings::AccessError && !writesFailing_);
    // What this program wrote and could not save is what it reads back meanwhile.
    const auto unsaved = unsaved_.constFind(key);
    if (readFailed) {
        if (readsFailing_)
            return unsaved != unsaved_.cend() ? *unsaved : defaultValue;
        readsFailing_ = true;
        throw Failure(QStringLiteral("The settings store cannot be read: %1").arg(fileName_));
    }
    readsFailing_ = false;
    if (unsaved != unsaved_.cend())
        return *unsaved;
    const QVariant v = s.value(key);
    if (!v.isValid())
        return defaultValue;
    return v.toString();
}

void SettingsStore::writeSetting(const QString& key, const QString& value) {
    if (refused()) {
        unsaved_.insert(key, value);
        writesFailing_ = true;
        if (!std::exchange(refusalTold_, true))
            throw Failure(Refusal(fileName_));
        return;
    }
    const QDateTime before = ModifiedTime(fileName_);
    {
        QSettings s(fileName_, QSettings::NativeFormat);
        // The values that could not be saved before go with this one.
        for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it)
            if (it.key() != key)
                s.setValue(it.key(), it.value());
        s.setValue(key, value);
        s.sync();
        if (s.status() != QSettings::NoError) {
            unsaved_.insert(key, value);
            if (writesFailing_)
                return;
            writesFailing_ = true;
            throw Failure(QStringLiteral("The setting %1 could not be saved in %2; settings are "
                                         "not kept until it can be written.")
                              .arg(key, fileName_));
        }
    }
    unsaved_.clear();
    writesFailing_ = false;
    MoveTimeForward(fileName_, before);
}

QString SettingsStore::read(const Setting& setting) const {
    Q_ASSERT(setting.defaultValue);
    return read(setting, QLatin1String(setting.defaultValue));
}

QString SettingsStore::read(const Setting& setting, const QString& defaultValue) const {
    return readSetting(QLatin1String(setting.key), defaultValue);
}

void SettingsStore::write(const Setting& setting, const QString& value) {
    writeSetting(QLatin1String(setting.key), value);
}

bool ToTruthValue(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A number in plain notation; "inf" and "nan" are words, not numbers.
    const bool word = std::any_of(t.begin(), t.end(), [](QChar c) {
        return c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E');
    });
    if (ok && !word)
        return d != 0.0;
    throw Failure(errors::TypeMismatch);
}

QString FromTruthValue(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace vm
