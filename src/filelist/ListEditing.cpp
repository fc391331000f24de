#include "ListEditing.h"
#include "platform/ErrorTrap.h"

namespace vm {

void ClearList(FileListModel& list, Desktop& desktop) {
    ErrorTrap trap(desktop, TrapLocation(trapsite::ClearListButton));
    if (trap.test(
            100, [&] { return IsBusy(desktop); }, FailedTest::CountsFalse))
        return;
    trap.run(102, [&] { list.clear(); });
}

} // namespace vm
