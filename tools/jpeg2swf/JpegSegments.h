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
constexpr uint8_t TEM = 0x01;   // temporary use in arithmetic coding
constexpr uint8_t SOF0 = 0xC0;  // frame header: baseline
constexpr uint8_t SOF1 = 0xC1;  // extended sequential
constexpr uint8_t SOF2 = 0xC2;  // progressive
constexpr uint8_t SOF3 = 0xC3;  // lossless
constexpr uint8_t DHT = 0xC4;   // Huffman tables
constexpr uint8_t SOF5 = 0xC5;  // hierarchical: differential sequential
constexpr uint8_t SOF6 = 0xC6;  // differential progressive
constexpr uint8_t SOF7 = 0xC7;  // differential lossless
constexpr uint8_t JPG = 0xC8;   // reserved for extensions
constexpr uint8_t SOF9 = 0xC9;  // arithmetic sequential
constexpr uint8_t SOF10 = 0xCA; // arithmetic progressive
constexpr uint8_t SOF11 = 0xCB; // arithmetic lossless
constexpr uint8_t DAC = 0xCC;   // arithmetic conditioning tables
constexpr uint8_t SOF13 = 0xCD; // arithmetic differential sequential
constexpr uint8_t SOF14 = 0xCE; // arithmetic differential progressive
constexpr uint8_t SOF15 = 0xCF; // arithmetic differential lossless
constexpr uint8_t RST0 = 0xD0;  // restart markers RST0..RST7, inside a scan's data
constexpr uint8_t RST7 = 0xD7;
constexpr uint8_t SOI = 0xD8; // start of image
constexpr uint8_t EOI = 0xD9; // end of image
constexpr uint8_t SOS = 0xDA; // scan header
constexpr uint8_t DQT = 0xDB; // quantisation tables
constexpr uint8_t DNL = 0xDC; // number of lines
constexpr uint8_t DRI = 0xDD; // restart interval
constexpr uint8_t DHP = 0xDE; // hierarchical progression
constexpr uint8_t EXP = 0xDF; // expand reference components
constexpr uint8_t APP0 = 0xE0;
constexpr uint8_t APP1 = 0xE1;
constexpr uint8_t APP14 = 0xEE;
constexpr uint8_t APP15 = 0xEF;
constexpr uint8_t JPG0 = 0xF0; // reserved for extensions JPG0..JPG13
constexpr uint8_t JPG7 = 0xF7; // a JPEG-LS frame
constexpr uint8_t JPG13 = 0xFD;
constexpr uint8_t COM = 0xFE; // comment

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
    std::span<const uint8_t> body; // after the length field; empty for EOI
};

// Reads the segments after the start marker, one at a time, and skips each scan's entropy-coded
// data. Between segments only 0xFF fill bytes may stand; markers that cannot stand there, and
// markers unknown to JPEG, are refused. Safe on any input.
class JpegSegments {
public:
    explicit JpegSegments(std::span<const uint8_t> jpeg) : d_(jpeg.data()), size_(jpeg.size()) {}

    // The next segment, in `segment`; at EOI the reading is done. False when the data stops
    // before the segment is whole (more of the file is needed). Throws JpegFailure.
    bool Next(Segment& segment);
    // After a scan header (SOS): its entropy-coded data, restart markers included, up to the
    // 0xFF of the next marker (or up to the end of the data when it stops short of one).
    std::span<const uint8_t> ScanData();

private:
    const uint8_t* d_;
    size_t size_;
    size_t pos_ = 2;        // just past the start marker
    size_t scanStart_ = 0;  // of the last scan's entropy-coded data
    bool inScan_ = false;   // pos_ is still at the start of that data
};

// One Huffman table of a DHT segment.
struct HuffmanTableSpec {
    int tableClass = 0; // 0 DC, 1 AC
    int id = 0;         // 0..3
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
    bool Next(HuffmanTableSpec& table);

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
