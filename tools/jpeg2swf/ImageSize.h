#pragma once
// The size an image is shown at: its upright size, scaled down (aspect kept) to what a player
// shows or to the stage.

#include <cstdint>
#include <string>

namespace j2s {

// Flash Player 10 and later: 8191 pixels a side, 16,777,215 pixels in all.
constexpr uint32_t kPlayerMaxSide = 8191;
constexpr uint64_t kPlayerMaxPixels = 16777215;

struct Limits {
    uint32_t maxWidth = kPlayerMaxSide;
    uint32_t maxHeight = kPlayerMaxSide;
    uint64_t maxPixels = kPlayerMaxPixels;
};

struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// A part of an upright image, in its pixels.
struct Region {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Region&) const = default;
};

// The size, scaled down (aspect kept) to fit the limits.
Size FitSize(uint32_t width, uint32_t height, const Limits& limits);

// "WIDTHxHEIGHT", as messages write a size.
std::string SizeText(Size size);

} // namespace j2s
