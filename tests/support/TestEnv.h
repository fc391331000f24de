#pragma once
// Test surroundings: settings in a temporary location, temporary folders, paths of the build.

#include <QString>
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

// Writes a file with the given bytes; returns its path.
QString WriteFile(const QString& path, const QByteArray& bytes);

} // namespace vm::test
