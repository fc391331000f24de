#pragma once
// Editing the list: the busy guard and "Clear List". Removing one row and reordering by
// dragging live in the list view.

#include "FileListModel.h"
#include "platform/Desktop.h"

namespace vm {

// The main window is busy while a conversion run or a folder walk is under way (either).
inline bool IsBusy(const Desktop& desktop) {
    return desktop.isBusy();
}

// "Clear List": removes every row unless busy. Carries its own error trap.
void ClearList(FileListModel& list, Desktop& desktop);

} // namespace vm
