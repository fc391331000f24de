/*
 * Keeps at most one busy count; a repeated hold only shows the wait pointer again.
 */
#include "BusyHold.h"

#include <utility>

namespace vm {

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
