#include "Samples.h"

namespace vm {

// First version: the sample record lands with the samples work.
void BuildSampleRecord(SettingsStore&, Desktop&) {}
void LoadSampleFiles(FileListModel&, SettingsStore&, Desktop&) {}
QString ScrambleText(const QString& text, const QString&, Desktop&) {
    return text;
}
QString UnscrambleText(const QString& text, const QString&, Desktop&) {
    return text;
}

} // namespace vm
