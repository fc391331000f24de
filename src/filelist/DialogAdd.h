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

// The paths in a dialog result of several files (folder, then names, separated by NUL):
// folder, separator, name, with doubled separators collapsed; a name that begins with the
// separator is a full path (a file chosen in another folder) and is taken as it is, collapsed
// alike. A result of one part is that part alone, unchanged.
QStringList ChosenPaths(const QString& dialogResult, QChar sep = NativeSeparator);

// Shows the dialog and appends the chosen files: one file as the dialog gave it; several
// composed, and each tested, a path whose attributes cannot be read being told and skipped.
void AddFilesByDialog(FileListModel& list, Desktop& desktop, ErrorTrap& trap);

} // namespace vm
