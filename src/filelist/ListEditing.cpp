/*
 * Clears every row of the list under its own error trap, after first checking that the window is
 * not busy.
 */
#include "ListEditing.h"
#include "platform/ErrorTrap.h"

namespace vm {

void ClearList(FileListModel& list, Desktop& desktop, const BusyState& busy) {
    ErrorTrap trap(desktop, TrapLocation(trapsite::ClearListButton));
    if (trap.test(
            100, [&] { return busy.isBusy(); }, FailedTest::CountsFalse))
        return;
    trap.run(102, [&] { list.clear(); });
}

} // namespace vm
