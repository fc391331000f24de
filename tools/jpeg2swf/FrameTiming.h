#pragma once
// Frame rate (8.8 fixed point) and frames per image that show each image for the requested time.

#include <cstdint>

namespace j2s {

constexpr double kMaxTimingError = 0.005; // 0.5 %
constexpr uint32_t kMaxFrames = 16000;    // players stop past this many frames
constexpr uint16_t kSingleFrameRate = 12 << 8;

struct FrameTiming {
    uint16_t rate88 = 0;         // frame rate field: frames per second times 256, never 0
    uint32_t framesPerImage = 0; // ShowFrames per image
    uint32_t frameCount = 0;     // framesPerImage * images
    double secondsPerImage = 0;  // what a player shows: framesPerImage * 256 / rate88
    double relativeError = 0;    // |secondsPerImage * rate - 1|
};

// Fewest frames per image (and the best frame rate for it, at least minRate88) that show every
// image for 1/rate seconds within 0.5 %. Throws Failure when the rate cannot be shown or the whole
// movie would need more than 16,000 frames.
FrameTiming ComputeFrameTiming(double imagesPerSecond, uint32_t images, uint16_t minRate88 = 1);

// A crossfade runs at this frame rate or more (8.8 fixed point).
constexpr uint16_t kFadeMinRate88 = 12 << 8;

// The frames at the end of each image that show the next one fading in, for a crossfade of
// `seconds` (at most half of each image's frames; none for 0 seconds).
uint32_t CrossfadeFrames(const FrameTiming& timing, double seconds);

// A movie of one still image: one frame.
FrameTiming SingleFrameTiming();

} // namespace j2s
