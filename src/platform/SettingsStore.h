#pragma once
// The per-user settings store: application "Marrowind", section "Velmarrow Software".
// Write-through and no caching: every write reaches the disk before it returns, every read
// reads the store afresh, so two running instances see each other's values at once.

#include <QString>

namespace vm {

class SettingsStore {
public:
    // The user's store (QSettings, native format).
    SettingsStore();
    // A store in the given file (QSettings, native format), for tests and tools.
    explicit SettingsStore(QString fileName);
    virtual ~SettingsStore() = default;

    // The stored text, or the default when the key is absent (an empty value is returned
    // as the empty text, not as the default). Throws vm::Failure when the store exists but
    // cannot be read.
    virtual QString ReadSetting(const QString& key, const QString& defaultValue = {}) const;
    // Replaces or creates the value and flushes it; throws vm::Failure when the store
    // cannot be written.
    virtual void WriteSetting(const QString& key, const QString& value);

    QString fileName() const;

private:
    QString fileName_;
};

// A stored truth value: "True" and any non-zero number are true, "False" and 0 are false;
// any other text throws vm::Failure ("Type mismatch").
bool ToTruthValue(const QString& text);
// "True" or "False".
QString FromTruthValue(bool value);

} // namespace vm
