#pragma once
// Decodes a JPEG once, cheaply (1/8 scale, no colour conversion), to prove its entropy-coded data
// is whole. Any warning of libjpeg (stray bytes before a marker, a restart marker out of
// sequence, a bad Huffman code, ...) counts as damage here: another decoder may not cope.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace j2s {

class EntropyChecker {
public:
    EntropyChecker();
    ~EntropyChecker();
    EntropyChecker(const EntropyChecker&) = delete;
    EntropyChecker& operator=(const EntropyChecker&) = delete;

    // Empty when the image decodes whole; otherwise the reason. With `scansWalked` (the data of
    // a one-scan sequential image already walked strictly by CheckSequentialScans(), which
    // refuses all that libjpeg warns about in such a scan, and more), libjpeg reads the headers
    // and sets up decoding but does not decode the scan a second time.
    std::string Check(std::span<const uint8_t> jpeg, bool scansWalked = false);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace j2s
