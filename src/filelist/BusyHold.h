#pragma once

#include "BusyState.h"

namespace vm {

// One piece of long work counted busy: in on hold() (again only the wait pointer is set
// anew), out on release() or at the end of the scope, whichever comes first.
class BusyHold {
public:
    explicit BusyHold(BusyState& busy) : busy_(busy) {}
    ~BusyHold() { release(); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

    void hold();
    void release();

private:
    BusyState& busy_;
    bool held_ = false;
};

} // namespace vm
