#pragma once
// Editing the list: "Clear List". Removing one row and reordering by dragging live in the
// list view.

#include "BusyState.h"
#include "FileListModel.h"
#include "platform/Desktop.h"

namespace vm {

// "Clear List": removes every row unless busy. Carries its own error trap.
void ClearList(FileListModel& list, Desktop& desktop, const BusyState& busy);

} // namespace vm
