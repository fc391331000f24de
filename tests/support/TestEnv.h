#pragma once
// Test surroundings: settings in a temporary location, temporary folders, paths of the build.

#include "platform/SettingsStore.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vm::test {

// Points QSettings' user scope at a fresh temporary folder; call in initTestCase before any
// settings are read. Returns that folder.
QString UseTemporarySettings();

// The application folder of the build (velmarrow, jpeg2swf, Samples/, cursors).
QString BuildAppFolder();
// The converter of the build.
QString Jpeg2SwfPath();
// The source tree.
QString SourceFolder();

// Three plain pictures, red, green and blue, as JPEG files p0.jpg, p1.jpg and p2.jpg in the
// folder, each of its size in `sizes`; their paths, fewer when one could not be written.
QStringList WriteRedGreenBlue(const QString& folder, const QList<QSize>& sizes, int quality);

// Runs the converter of the build with these arguments and waits for it, a minute at the most.
// True when it ended with exit status 0; otherwise what it wrote on standard error goes to the
// test's log.
bool RunConverter(const QStringList& arguments);
// A movie of the images with these options, written by the converter of the build to `out`;
// gives back `out`. A failed run is logged, and the test finds the movie missing.
QString ConvertImages(const QString& out, const QStringList& options, const QStringList& images);

// Writes a file with the given bytes; returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);
// Makes an empty file, and its folder when missing; true when it could be made.
bool Touch(const QString& path);
// The same below a folder with the bytes of the relative path as given, folders on the way
// included (a path that ends in "/" makes a folder): names that are not UTF-8 text, as a
// camera or an older system may leave them.
bool TouchRaw(const QString& under, const QByteArray& relative);

// A temporary folder that goes with everything in it, names that are not UTF-8 text too
// (QTemporaryDir leaves those behind).
class RawTemporaryDir {
public:
    RawTemporaryDir() = default;
    ~RawTemporaryDir();
    RawTemporaryDir(const RawTemporaryDir&) = delete;
    RawTemporaryDir& operator=(const RawTemporaryDir&) = delete;
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A settings store in a file that keeps a log of every write, as "Key=Value", in order.
class RecordingSettings : public SettingsStore {
public:
    using SettingsStore::SettingsStore;
    QStringList writes;
    // The writes of the given keys only, in order.
    QStringList writesOf(const QStringList& keys) const;
    void writeSetting(const QString& key, const QString& value) override;
};

} // namespace vm::test
