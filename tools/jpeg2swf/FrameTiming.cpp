#include "FrameTiming.h"

#include "Failure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace j2s {

namespace {

double ErrorOf(double imagesPerSecond, uint32_t frames, uint32_t rate88) {
    // Shown seconds: frames / (rate88 / 256); wanted: 1 / imagesPerSecond.
    return std::fabs(256.0 * frames * imagesPerSecond / rate88 - 1.0);
}

std::string Format(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

FrameTiming ComputeFrameTiming(double imagesPerSecond, uint32_t images, uint16_t minRate88) {
    if (!(imagesPerSecond > 0) || !std::isfinite(imagesPerSecond) || images == 0)
        throw Failure("the rate must be a positive number");
    if (256.0 * imagesPerSecond > 65535.0 * (1.0 + kMaxTimingError)) {
        throw Failure("rate " + Format(imagesPerSecond) +
                      " is too high: a movie shows at most 255.99 frames per second");
    }
    // The error for a given n is smallest near k = 256 * n * rate; more frames per image only
    // make the movie longer, so the first n that fits is the answer.
    for (uint32_t n = 1; n <= kMaxFrames; ++n) {
        const double ideal = 256.0 * n * imagesPerSecond;
        if (ideal > 65535.0 * (1.0 + kMaxTimingError))
            break;
        std::optional<FrameTiming> best;
        for (double candidate : {std::floor(ideal), std::ceil(ideal)}) {
            const double k = std::fmin(65535.0, std::fmax(double(minRate88), candidate));
            const auto k16 = static_cast<uint32_t>(k);
            const double err = ErrorOf(imagesPerSecond, n, k16);
            if (err <= kMaxTimingError && (!best || err < best->relativeError))
                best = FrameTiming{static_cast<uint16_t>(k16), n, 0, 256.0 * n / k16, err};
        }
        if (best) {
            const uint64_t total = uint64_t{n} * images;
            if (total > kMaxFrames) {
                throw Failure(std::to_string(images) + " image(s) at rate " +
                              Format(imagesPerSecond) + " need " + std::to_string(total) +
                              " frames; a movie may have at most " + std::to_string(kMaxFrames));
            }
            best->frameCount = static_cast<uint32_t>(total);
            return *best;
        }
    }
    throw Failure("rate " + Format(imagesPerSecond) + " needs more than " +
                  std::to_string(kMaxFrames) + " frames per image; a movie may have at most " +
                  std::to_string(kMaxFrames) + " frames");
}

uint32_t CrossfadeFrames(const FrameTiming& timing, double seconds) {
    const uint32_t half = timing.framesPerImage / 2;
    const double wanted = seconds * timing.rate88 / 256.0;
    if (!(seconds > 0) || half == 0)
        return 0;
    return std::clamp<uint32_t>(uint32_t(std::fmin(std::lround(wanted), half)), 1, half);
}

FrameTiming SingleFrameTiming() {
    return FrameTiming{kSingleFrameRate, 1, 1, 256.0 / kSingleFrameRate, 0.0};
}

} // namespace j2s
