#pragma once
// Reads a JPEG stream's markers (no entropy decoding): frame type, size, colour space, EXIF
// orientation, and where the image ends. Safe on any input.

#include "JpegSegments.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace j2s {

enum class JpegColour { Gray, YCbCr, Rgb, Cmyk, Ycck };

struct JpegInfo {
    uint8_t sofMarker = 0; // SOF0 baseline, SOF1 extended, SOF2 progressive, SOF9/SOF10 arithmetic
    int precision = 0;
    uint32_t width = 0, height = 0;
    int components = 0;
    uint8_t componentIds[4] = {};
    uint8_t hSampling[4] = {}, vSampling[4] = {};
    uint8_t quantTable[4] = {};
    uint16_t restartInterval = 0; // of the last DRI before the first scan
    JpegColour colour = JpegColour::YCbCr;
    bool hasJfif = false;
    bool hasExif = false; // the first Exif block gives the orientation
    bool hasAdobe = false;
    int adobeTransform = -1;
    int orientation = 1;  // EXIF orientation, 1..8 (1 when absent or invalid)
    size_t headerEnd = 0; // offset of the first SOS marker
    size_t end = 0;       // offset just past EOI (full inspection only)

    bool Baseline() const { return sofMarker == marker::SOF0; }
    bool Progressive() const { return sofMarker == marker::SOF2 || sofMarker == marker::SOF10; }
    bool Arithmetic() const { return sofMarker >= marker::SOF9; }
    // Where the frame lists the component with this id; -1 when it does not.
    int ComponentIndex(uint8_t id) const {
        for (int c = 0; c < components; ++c)
            if (componentIds[c] == id)
                return c;
        return -1;
    }
    // Width and height as shown once the orientation is applied.
    uint32_t ShownWidth() const { return orientation >= 5 ? height : width; }
    uint32_t ShownHeight() const { return orientation >= 5 ? width : height; }
};

// Upper bound on pixels of one image (the converter refuses larger ones as absurd).
constexpr uint64_t kMaxSourcePixels = uint64_t{1} << 28;

// Header only: stops at the first SOS. Nothing when `data` is a prefix that ends earlier (more
// of the file is needed). Throws JpegFailure.
std::optional<JpegInfo> InspectJpegHeader(std::span<const uint8_t> data);
// Whole stream: also walks the scans to the EOI marker (sets info.end). Throws JpegFailure.
JpegInfo InspectJpeg(std::span<const uint8_t> data);
// As InspectJpeg when `data` reaches the end marker; nothing when the data stops short of it (more
// of the file is needed). Data that stops short is refused exactly as the whole file would be.
// Throws JpegFailure.
std::optional<JpegInfo> InspectJpegIfWhole(std::span<const uint8_t> data);

// The same JPEG without the blocks that only describe it: APPn blocks (EXIF with its GPS position
// and thumbnail, XMP, IPTC, ICC profiles, maker notes) and comments. A plain JFIF block (no
// thumbnail) and the Adobe block (it tells how the colours are coded) stay; everything else,
// the entropy-coded data above all, is copied unchanged. Returns `jpeg` itself when there is
// nothing to leave out, else the bytes put in `storage`. Expects data InspectJpeg() accepted.
std::span<const uint8_t> WithoutMetadata(std::span<const uint8_t> jpeg,
                                         std::vector<uint8_t>& storage);

// Parses an APP1 Exif payload (after the "Exif\0\0" signature) for the orientation tag; 0 when
// absent or malformed.
int ExifOrientation(std::span<const uint8_t> tiff);

} // namespace j2s
