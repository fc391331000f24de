/*
 * Counts overlapping busy work: the wait pointer on each begin, and the default pointer once the
 * count falls back to zero.
 */
#include "BusyState.h"

namespace vm {

void BusyState::beginBusy() {
    ++count_;
    showWait();
}

void BusyState::endBusy() {
    if (count_ > 0 && --count_ == 0)
        desktop_.setPointer(Pointer::Default);
}

void BusyState::showWait() {
    desktop_.setPointer(Pointer::Wait);
}

} // namespace vm
