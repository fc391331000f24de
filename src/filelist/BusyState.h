#pragma once
// Whether the window is busy. Long work (a conversion, a folder walk, the JPEG check) counts
// itself in and out, however many of them overlap: the wait pointer shows from the first in to
// the last out, and the actions that change rows ask isBusy() first. The window owns the one
// BusyState and hands it to everything that holds or asks it.

#include "platform/Desktop.h"

namespace vm {

class BusyState {
public:
    explicit BusyState(Desktop& desktop) : desktop_(desktop) {}
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // Long work is under way: rows must stay where they are.
    bool isBusy() const { return count_ > 0; }
    // One piece of long work in, with the wait pointer; and out, with the default pointer
    // once none is left. An end without a begin counts for nothing.
    void beginBusy();
    void endBusy();
    // Shows the wait pointer again over whatever took its place meanwhile.
    void showWait();

    // A conversion run is under way from the click on its button to its last box, also
    // before its first row and after its bar is reset: a second run meanwhile does nothing.
    bool converting() const { return converting_; }
    void setConverting(bool converting) { converting_ = converting; }

private:
    Desktop& desktop_;
    int count_ = 0;
    bool converting_ = false;
};

} // namespace vm
