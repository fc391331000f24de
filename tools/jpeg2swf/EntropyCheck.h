#pragma once
// Decodes a JPEG once, cheaply (1/8 scale, no colour conversion), to prove its entropy-coded data
// is whole. Damage that libjpeg only reports as a warning counts as damage here, except the
// warnings that leave the picture intact (stray bytes before a marker and the like).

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

    // Empty when the image decodes whole; otherwise the reason.
    std::string Check(std::span<const uint8_t> jpeg);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace j2s
