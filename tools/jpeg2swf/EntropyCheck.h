#pragma once
// Decodes a JPEG once, cheaply (1/8 scale, no colour conversion), to prove its entropy-coded data
// is whole. Any warning of libjpeg (stray bytes before a marker, a restart marker out of
// sequence, a bad Huffman code, ...) counts as damage here: another decoder may not cope.

#include <cstdint>
#include <memory>
#include <span>

namespace j2s {

// Whether the data's scans have already been walked strictly by CheckSequentialScans(), which
// refuses all that libjpeg warns about in a one-scan sequential image, and more.
enum class Scans { NotWalked, WalkedStrictly };

class EntropyChecker {
public:
    EntropyChecker();
    ~EntropyChecker();
    EntropyChecker(const EntropyChecker&) = delete;
    EntropyChecker& operator=(const EntropyChecker&) = delete;

    // Returns when the image decodes whole; throws JpegFailure(reason) otherwise. For a one-scan
    // image whose scans were walked strictly, libjpeg reads the headers and sets up decoding but
    // does not decode the scan a second time.
    void Check(std::span<const uint8_t> jpeg, Scans scans = Scans::NotWalked);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace j2s
