#pragma once
// Pixel buffers (8-bit, 1 or 3 channels, rows packed) and the few operations re-encoding needs.

#include <cstdint>
#include <vector>

namespace j2s {

struct PixelImage {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;
};

// How CMYK samples hold the inks: Adobe's writers store them inverted (0 = full ink).
enum class CmykInks { Plain, AdobeInverted };

// CMYK samples as libjpeg delivers them to RGB.
PixelImage CmykToRgb(const uint8_t* cmyk, int width, int height, CmykInks inks);

// Applies EXIF orientation 2..8 so the picture stands upright; 1 returns the image unchanged.
PixelImage Orient(PixelImage image, int orientation);

// The part of the image at (x, y) of width x height pixels (inside the image).
PixelImage CropPixels(const PixelImage& image, int x, int y, int width, int height);

// Scales down to width x height by averaging the source area each target pixel covers.
PixelImage ResampleDown(const PixelImage& image, int width, int height);

} // namespace j2s
