#pragma once
// The per-user settings store: application "Marrowind", section "Velmarrow Software".
// Write-through and no caching: every write reaches the disk before it returns, every read
// reads the store afresh, so two running instances see each other's values at once.

#include "Settings.h"

#include <QHash>
#include <QString>

namespace vm {

class SettingsStore {
public:
    // The user's store (QSettings, native format). Nothing is read yet.
    SettingsStore();
    // A store in the given file (QSettings, native format), for tests and tools.
    explicit SettingsStore(QString fileName);
    virtual ~SettingsStore() = default;

    // The stored text, or the default when the key is absent (an empty value is returned
    // as the empty text, not as the default). Throws vm::Failure when the store exists but
    // cannot be read; while reads keep failing after that, they give the default without
    // a word, until a read succeeds again. A value that this program wrote but could not
    // save is read back as written, so the program works on while its store does not.
    virtual QString readSetting(const QString& key, const QString& defaultValue = {}) const;
    // Replaces or creates the value and flushes it. Throws vm::Failure when the store
    // cannot be written; the writes that fail after that are still tried, but fail without
    // a word until a write has succeeded again, so one store that cannot be written is
    // reported once, not by every change of every option. A write that succeeds saves the
    // values that could not be saved before as well.
    virtual void writeSetting(const QString& key, const QString& value);

    // The same by the table of settings: read gives the setting's own default while it is
    // absent, or the given one for the setting whose default is worked out when read.
    QString read(const Setting& setting) const;
    QString read(const Setting& setting, const QString& defaultValue) const;
    void write(const Setting& setting, const QString& value);

    QString fileName() const;
    // True from a failed write until the next write that succeeds.
    bool writesFailing() const { return writesFailing_; }

    // Something that is no regular file at the store's name (a named pipe, a device, a
    // folder) is never opened: reads give the default and writes are kept in memory, as
    // when the store cannot be read or written, and the first of them throws vm::Failure,
    // once until the store is a file (or nothing) again.

private:
    bool refused() const;

    QString fileName_;
    bool writesFailing_ = false;
    mutable bool readsFailing_ = false;
    mutable bool refusalTold_ = false;
    QHash<QString, QString> unsaved_; // written, not saved: newest value per key
};

// A stored truth value: "True" and any non-zero number are true, "False" and 0 are false;
// any other text throws vm::Failure ("Type mismatch").
bool ToTruthValue(const QString& text);
// "True" or "False".
QString FromTruthValue(bool value);

} // namespace vm
