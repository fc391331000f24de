#pragma once
// A JPEG stream's segments, marker by marker: the one reading of its structure that the
// inspection, the strict walk over the scans and the removal of metadata share, with the layout
// of the segments more than one of them reads (Huffman tables, scan headers, restart interval).

#include "Failure.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace j2s {

// Marker codes: the byte after 0xFF, named as the JPEG standard names them.
namespace marker {
// Frame headers: SOF0 baseline, SOF1 extended sequential, SOF2 progressive, SOF3 lossless;
// SOF5..SOF7 differential (hierarchical) sequential, progressive and lossless; SOF9..SOF15 the
// same with arithmetic coding.
constexpr uint8_t SOF0 = 0xC0, SOF1 = 0xC1, SOF2 = 0xC2, SOF3 = 0xC3;
constexpr uint8_t SOF5 = 0xC5, SOF6 = 0xC6, SOF7 = 0xC7;
constexpr uint8_t SOF9 = 0xC9, SOF10 = 0xCA, SOF11 = 0xCB;
constexpr uint8_t SOF13 = 0xCD, SOF14 = 0xCE, SOF15 = 0xCF;
// Tables: Huffman, arithmetic conditioning, quantisation; the restart interval.
constexpr uint8_t DHT = 0xC4, DAC = 0xCC, DQT = 0xDB, DRI = 0xDD;
// Start and end of the image, scan header, number of lines, comment.
constexpr uint8_t SOI = 0xD8, EOI = 0xD9, SOS = 0xDA, DNL = 0xDC, COM = 0xFE;
// Restart markers RST0..RST7, inside a scan's data; TEM, of arithmetic coding.
constexpr uint8_t RST0 = 0xD0, RST7 = 0xD7, TEM = 0x01;
// Application blocks APP0..APP15: JFIF in APP0, Exif in APP1, Adobe in APP14.
constexpr uint8_t APP0 = 0xE0, APP1 = 0xE1, APP14 = 0xEE, APP15 = 0xEF;
// Hierarchical progression and expansion; JPG and JPG0..JPG13 reserved for extensions (JPG7
// frames JPEG-LS).
constexpr uint8_t DHP = 0xDE, EXP = 0xDF, JPG = 0xC8, JPG0 = 0xF0, JPG7 = 0xF7, JPG13 = 0xFD;

// A frame header of any coding.
constexpr bool IsSof(uint8_t m) {
    return m >= SOF0 && m <= SOF15 && m != DHT && m != JPG && m != DAC;
}
constexpr bool IsRst(uint8_t m) {
    return m >= RST0 && m <= RST7;
}
constexpr bool IsApp(uint8_t m) {
    return m >= APP0 && m <= APP15;
}
} // namespace marker

inline uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

[[noreturn]] void Refuse(JpegProblem problem, const std::string& reason);
// "JPEG data is corrupt (WHAT)".
[[noreturn]] void RefuseCorrupt(const std::string& what);

struct Segment {
    uint8_t marker = 0;
    size_t start = 0; // where its bytes start, 0xFF fill bytes before the marker included
    size_t at = 0;    // offset of the marker (the 0xFF just before its code)
    size_t end = 0;   // offset just past it (of a scan header: where its entropy-coded data starts)
    std::span<const uint8_t> body; // after the length field
};

// Reads the segments after the start marker, one at a time, and skips each scan's entropy-coded
// data. Between segments only 0xFF fill bytes may stand; markers that cannot stand there, and
// markers unknown to JPEG, are refused. Safe on any input.
class JpegSegments {
public:
    explicit JpegSegments(std::span<const uint8_t> jpeg) : d_(jpeg.data()), size_(jpeg.size()) {}

    // The next segment, in `segment`. False at the end marker (EOI), and when the data stops
    // before the segment is whole (ImageEnd() tells which). Throws JpegFailure.
    bool Next(Segment& segment);
    // Once Next() returned false: the offset just past the end marker; 0 when the data stopped
    // short of it (more of the file is needed).
    size_t ImageEnd() const { return imageEnd_; }
    // After a scan header (SOS): the stream from where the scan's entropy-coded data starts.
    // Next() skips that data, restart markers included, up to the 0xFF of the marker after it:
    // the first 0xFF followed by neither a stuffed zero, a restart marker nor another 0xFF.
    std::span<const uint8_t> FromScanData() const { return {d_ + scanStart_, size_ - scanStart_}; }
    // Tells where the scan's data ends, `length` bytes on, when a decoding of the scan found its
    // end there (the same end the skipping finds): Next() reads on from there at once.
    void ScanDataEnds(size_t length);

private:
    const uint8_t* d_;
    size_t size_;
    size_t pos_ = 2;       // just past the start marker
    size_t scanStart_ = 0; // of the last scan's entropy-coded data
    bool inScan_ = false;  // pos_ is still at the start of that data
    size_t imageEnd_ = 0;
};

// One Huffman table of a DHT segment.
struct HuffmanTableDefinition {
    int tableClass = 0;               // 0 DC, 1 AC
    int id = 0;                       // 0..3
    const uint8_t* counts = nullptr;  // codes of each length 1..16
    const uint8_t* symbols = nullptr; // `total` of them
    size_t total = 0;
};

// Reads a DHT segment's tables, each one a prefix code that is complete enough to decode (not
// over-subscribed, no all-ones code), with symbols an 8-bit image can use. Throws JpegFailure.
class HuffmanTables {
public:
    explicit HuffmanTables(std::span<const uint8_t> body);
    // The next table; false after the last one.
    bool Next(HuffmanTableDefinition& table);

private:
    std::span<const uint8_t> body_;
    size_t at_ = 0;
};

// A scan header (SOS) as it stands, its layout checked but not its values.
struct ScanHeader {
    int components = 0;                         // 1..4
    uint8_t componentIds[4] = {};               // in the order coded
    uint8_t dcTables[4] = {}, acTables[4] = {}; // of each of those, as given (0..15)
    uint8_t ss = 0, se = 0, ah = 0, al = 0;     // spectral selection, successive approximation
};

// Throws JpegFailure.
ScanHeader ReadScanHeader(std::span<const uint8_t> body);
// A DRI segment's restart interval. Throws JpegFailure.
uint16_t ReadRestartInterval(std::span<const uint8_t> body);

} // namespace j2s
