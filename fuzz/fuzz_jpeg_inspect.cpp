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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const j2s::InspectResult head = j2s::InspectJpegHeader(bytes);
    const j2s::InspectResult full = j2s::InspectJpeg(bytes);
    if (full.status == j2s::InspectStatus::Ok) {
        // The header alone and the whole stream agree and stay inside the input.
        if (head.status != j2s::InspectStatus::Ok || head.info.width != full.info.width ||
            head.info.height != full.info.height ||
            head.info.orientation != full.info.orientation ||
            head.info.colour != full.info.colour || full.info.end > size ||
            full.info.headerEnd >= full.info.end) {
            __builtin_trap();
        }
        // Huge images cost the fuzzer time, not coverage.
        if (uint64_t{full.info.width} * full.info.height > 1024 * 1024) {
            return 0;
        }
    }
    try {
        // Small limits: larger images take the scaled-down path.
        const std::vector<uint8_t> movie =
            j2s::MovieFromMemory(bytes, j2s::Limits{256, 256, 65536}, 90);
        // The one image of the movie: DefineBitsJPEG2 (tag 21) after the 8-byte header, the
        // stage rectangle, rate, count, FileAttributes and SetBackgroundColor.
        const uint8_t soi[] = {0xFF, 0xD8, 0xFF};
        const auto at = std::search(movie.begin(), movie.end(), soi, soi + 3);
        if (at == movie.end()) {
            __builtin_trap();
        }
        const std::span<const uint8_t> image(&*at, static_cast<size_t>(movie.end() - at));
        const j2s::InspectResult shown = j2s::InspectJpeg(image);
        if (shown.status != j2s::InspectStatus::Ok || !shown.info.Baseline() ||
            !j2s::CheckSequentialScans(image.first(shown.info.end)).empty()) {
            __builtin_trap();
        }
    } catch (const j2s::Failure&) {
    }
    return 0;
}
