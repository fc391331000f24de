#pragma once
// "Add JPG File(s)": the file-open dialog's choice appended to the file list.

#include "FileListModel.h"
#include "fs/Paths.h"
#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"

#include <QStringList>

namespace vm {

inline constexpr char AddFilesTitle[] = "Add File(s) - Hold Ctrl to select multiple files";
// Qt separates a filter's patterns by blanks.
inline constexpr char AddFilesFilter[] = "All JPEG (*.jpg *.jpeg)";

// The paths of a dialog's choice as the list takes them: one path alone, unchanged; of
// several, each with doubled separators collapsed.
QStringList ChosenPaths(const QStringList& chosen, QChar sep = NativeSeparator);

// Shows the dialog and appends the chosen files: one file as the dialog gave it; several
// composed, and each tested, a path whose attributes cannot be read being told and skipped.
void AddFilesByDialog(FileListModel& list, Desktop& desktop, ErrorTrap& trap);

} // namespace vm
