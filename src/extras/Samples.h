/*
 * Declares the sample helpers: building a sample record in the settings, loading sample files into
 * a file list, and scrambling or unscrambling text with a key.
 */
#pragma once
#include "filelist/FileListModel.h"
#include "platform/Desktop.h"
#include "platform/SettingsStore.h"

namespace vm {

inline constexpr char ScrambleKey[] = "lanterns";

void BuildSampleRecord(SettingsStore& settings, Desktop& desktop);
void LoadSampleFiles(FileListModel& list, SettingsStore& settings, Desktop& desktop);
QString ScrambleText(const QString& text, const QString& key, Desktop& desktop);
QString UnscrambleText(const QString& text, const QString& key, Desktop& desktop);

} // namespace vm
