#include "BusyState.h"

#include <utility>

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

void BusyHold::hold() {
    if (std::exchange(held_, true))
        busy_.showWait();
    else
        busy_.beginBusy();
}

void BusyHold::release() {
    if (std::exchange(held_, false))
        busy_.endBusy();
}

} // namespace vm
