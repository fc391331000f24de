// libFuzzer target: JPEG inspection (markers, frame header, EXIF) on arbitrary bytes, and, for
// small images that inspect fine, the entropy check and preparation that follow it.
#include "EntropyCheck.h"
#include "Failure.h"
#include "ImagePrep.h"
#include "JpegInspect.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const j2s::InspectResult head = j2s::InspectJpegHeader(bytes);
    const j2s::InspectResult full = j2s::InspectJpeg(bytes);
    if (full.status == j2s::InspectStatus::Ok) {
        // The whole-stream result agrees with the header-only one and stays inside the input.
        if (head.status != j2s::InspectStatus::Ok || head.info.width != full.info.width ||
            full.info.end > size || full.info.headerEnd >= full.info.end) {
            __builtin_trap();
        }
        if (uint64_t{full.info.width} * full.info.height <= 512 * 512) {
            static j2s::ImagePreparer prep(90);
            const j2s::Size shown = j2s::FitSize(full.info.ShownWidth(), full.info.ShownHeight(),
                                                 j2s::Limits{256, 256, 65536});
            try {
                const j2s::PreparedImage& p = prep.Prepare(bytes, shown);
                if (p.jpeg.empty()) {
                    __builtin_trap();
                }
            } catch (const j2s::Failure&) {
            }
        }
    }
    return 0;
}
