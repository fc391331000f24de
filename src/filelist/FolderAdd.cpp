#include "FolderAdd.h"

namespace vm {

// First version: the walk lands with the folder-walking work.
void AddFolderTreeFiles(FileListModel&, Desktop&, const QString&, const QString&) {}

} // namespace vm
