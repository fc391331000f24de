#pragma once
// The sample images in the Samples folder of the application folder: the record of them
// that start-up keeps in the settings store, and the button that puts them into the list.

#include "FileListModel.h"
#include "platform/Desktop.h"
#include "platform/SettingsStore.h"

#include <QString>

namespace vm {

inline constexpr char ScrambleKey[] = "lanterns";
inline constexpr char SampleRecordKey[] = "Snapshot";
inline constexpr char SampleFolderQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// Lists the sample folder and stores the record of its files (full paths joined by "|",
// scrambled) under Snapshot; the empty text when the folder holds no file.
void BuildSampleRecord(SettingsStore& settings, Desktop& desktop);
// Appends every recorded sample that still exists and is not listed yet, then offers to
// open the sample folder.
void LoadSampleFiles(FileListModel& list, SettingsStore& settings, Desktop& desktop);

// The stored form of a record: every UTF-8 byte c of the text, shifted by the code k of the
// key's next byte (s = c + k, less 255 when above 255), becomes the character with code s
// (1 to 255). Both yield to the event loop once per byte. A key must not be empty.
QString ScrambleText(const QString& text, const QString& key, Desktop& desktop);
// The inverse: d = c - k, plus 255 when below 1; a character above code 255 (which
// ScrambleText never makes) counts as "?".
QString UnscrambleText(const QString& text, const QString& key, Desktop& desktop);

// The same shifts on bytes (codes 1 to 255); the key must not be empty.
QByteArray ScrambleBytes(const QByteArray& bytes, const QByteArray& key, Desktop& desktop);
QByteArray UnscrambleBytes(const QByteArray& bytes, const QByteArray& key, Desktop& desktop);

} // namespace vm
