#pragma once
// Editing the list: the busy guard and "Clear List". Removing one row and reordering by
// dragging live in the list view.

#include "FileListModel.h"
#include "platform/Desktop.h"

namespace vm {

// Location text of the "Clear List" error trap.
inline constexpr char ClearListTrapLocation[] = "in Kestrowin2021/08/31.Form1.PushButton6_Click ";

// The main window is busy while it shows the wait pointer (a conversion run, a folder walk).
inline bool IsBusy(const Desktop& desktop) {
    return desktop.pointer() == Pointer::Wait;
}

// "Clear List": removes every row unless busy. Carries its own error trap.
void ClearList(FileListModel& list, Desktop& desktop);

} // namespace vm
