// libFuzzer target: the whole path of one input to an in-memory movie, as a conversion takes it
// (header inspection, size plan, strict check, preparation, writing). Any exception but the
// converter's own refusal is a fault, and so is a movie whose image a strict decoder would not
// take.
#include "Converter.h"
#include "Failure.h"
#include "JpegInspect.h"
#include "ScanCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The stream as the whole-stream inspection takes it; nothing when refused.
std::optional<j2s::JpegInfo> Inspected(std::span<const uint8_t> bytes) {
    try {
        return j2s::InspectJpeg(bytes);
    } catch (const j2s::Failure&) {
        return std::nullopt;
    }
}

// The header as the header inspection takes it; nothing when refused or cut short.
std::optional<j2s::JpegInfo> HeaderInspected(std::span<const uint8_t> bytes) {
    try {
        return j2s::InspectJpegHeader(bytes);
    } catch (const j2s::Failure&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const std::optional<j2s::JpegInfo> full = Inspected(bytes)) {
        // The header alone and the whole stream agree and stay inside the input.
        const std::optional<j2s::JpegInfo> head = HeaderInspected(bytes);
        if (!head || head->width != full->width || head->height != full->height ||
            head->orientation != full->orientation || head->colour != full->colour ||
            full->end > size || full->headerEnd >= full->end)
            __builtin_trap();
        // Huge images cost the fuzzer time, not coverage.
        if (uint64_t{full->width} * full->height > 1024 * 1024)
            return 0;
    }
    std::vector<uint8_t> movie;
    try {
        // Small limits: larger images take the scaled-down path.
        movie = j2s::MovieFromMemory(bytes, j2s::Limits{256, 256, 65536}, 90);
    } catch (const j2s::Failure&) {
        return 0;
    }
    // The one image of the movie: DefineBitsJPEG2 (tag 21) after the 8-byte header, the
    // stage rectangle, rate, count, FileAttributes and SetBackgroundColor.
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF};
    const auto at = std::search(movie.begin(), movie.end(), soi, soi + 3);
    if (at == movie.end())
        __builtin_trap();
    const std::span<const uint8_t> image(&*at, static_cast<size_t>(movie.end() - at));
    const std::optional<j2s::JpegInfo> shown = Inspected(image);
    if (!shown || !shown->Baseline())
        __builtin_trap();
    try {
        j2s::CheckSequentialScans(image.first(shown->end), *shown);
    } catch (const j2s::Failure&) {
        __builtin_trap();
    }
    return 0;
}
