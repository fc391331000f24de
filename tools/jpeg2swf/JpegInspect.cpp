#include "JpegInspect.h"

#include "Failure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace j2s {

namespace {

uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

bool IsSof(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

[[noreturn]] void Refuse(JpegProblem problem, const std::string& reason) {
    throw JpegFailure(problem, reason);
}

[[noreturn]] void RefuseCorrupt(const std::string& what) {
    Refuse(JpegProblem::Corrupt, "JPEG data is corrupt (" + what + ")");
}

std::string Hex(uint8_t m) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[m >> 4] + digits[m & 15];
}

// Sets the colour space the way libjpeg decides it.
void DecideColour(JpegInfo& info) {
    if (info.components == 1) {
        info.colour = JpegColour::Gray;
    } else if (info.components == 3) {
        if (info.hasJfif)
            info.colour = JpegColour::YCbCr;
        else if (info.hasAdobe)
            info.colour = info.adobeTransform == 0 ? JpegColour::Rgb : JpegColour::YCbCr;
        else if (info.componentIds[0] == 'R' && info.componentIds[1] == 'G' &&
                 info.componentIds[2] == 'B')
            info.colour = JpegColour::Rgb;
        else
            info.colour = JpegColour::YCbCr;
    } else {
        info.colour =
            info.hasAdobe && info.adobeTransform == 2 ? JpegColour::Ycck : JpegColour::Cmyk;
    }
}

constexpr char kBadFrameHeader[] = "bad frame header";

void ParseSof(const uint8_t* seg, size_t len, uint8_t marker, JpegInfo& info) {
    if (len < 6)
        Refuse(JpegProblem::Corrupt, kBadFrameHeader);
    info.sofMarker = marker;
    info.precision = seg[0];
    info.height = Be16(seg + 1);
    info.width = Be16(seg + 3);
    info.components = seg[5];
    if (marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF)
        Refuse(JpegProblem::Unsupported, "lossless JPEG is not supported");
    if (marker == 0xC5 || marker == 0xC6 || marker == 0xCD || marker == 0xCE)
        Refuse(JpegProblem::Unsupported, "hierarchical JPEG is not supported");
    if (info.precision != 8) {
        Refuse(JpegProblem::Unsupported,
               std::to_string(info.precision) + "-bit JPEG is not supported");
    }
    if (info.components != 1 && info.components != 3 && info.components != 4) {
        Refuse(JpegProblem::Unsupported,
               "JPEG with " + std::to_string(info.components) + " colour components");
    }
    if (len != 6 + 3 * static_cast<size_t>(info.components))
        Refuse(JpegProblem::Corrupt, kBadFrameHeader);
    for (int c = 0; c < info.components; ++c) {
        const uint8_t* p = seg + 6 + 3 * c;
        info.componentIds[c] = p[0];
        info.hSampling[c] = p[1] >> 4;
        info.vSampling[c] = p[1] & 15;
        if (info.hSampling[c] < 1 || info.hSampling[c] > 4 || info.vSampling[c] < 1 ||
            info.vSampling[c] > 4 || p[2] > 3)
            Refuse(JpegProblem::Corrupt, kBadFrameHeader);
        info.quantTable[c] = p[2];
        for (int other = 0; other < c; ++other)
            if (info.componentIds[other] == p[0])
                Refuse(JpegProblem::Corrupt, kBadFrameHeader);
    }
    if (info.width == 0 || info.height == 0) {
        Refuse(JpegProblem::Corrupt, "image size is zero (" + std::to_string(info.width) + " x " +
                                         std::to_string(info.height) + ")");
    }
    if (uint64_t{info.width} * info.height > kMaxSourcePixels) {
        Refuse(JpegProblem::Unsupported, "image size " + std::to_string(info.width) + " x " +
                                             std::to_string(info.height) + " is absurd");
    }
}

void ParseApp(const uint8_t* seg, size_t len, uint8_t marker, JpegInfo& info) {
    if (marker == 0xE0 && len >= 5 && std::memcmp(seg, "JFIF\0", 5) == 0) {
        info.hasJfif = true;
    } else if (marker == 0xE1 && !info.hasExif && len >= 6 && std::memcmp(seg, "Exif\0", 5) == 0) {
        info.hasExif = true;
        const int o = ExifOrientation({seg + 6, len - 6});
        info.orientation = o >= 1 && o <= 8 ? o : 1;
    } else if (marker == 0xEE && len >= 12 && std::memcmp(seg, "Adobe", 5) == 0) {
        info.hasAdobe = true;
        info.adobeTransform = seg[11];
    }
}

// Skips entropy-coded data from `pos`; returns the offset of the next marker's 0xFF, or size.
size_t SkipEntropyData(const uint8_t* d, size_t size, size_t pos) {
    while (pos < size) {
        const void* ff = std::memchr(d + pos, 0xFF, size - pos);
        if (!ff)
            return size;
        pos = static_cast<const uint8_t*>(ff) - d;
        if (pos + 1 >= size)
            return size;
        const uint8_t next = d[pos + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            pos += 2; // stuffed byte or restart marker
        else if (next == 0xFF)
            pos += 1; // fill byte
        else
            return pos;
    }
    return size;
}

// What the tables and scans so far define; a scan may only use what stands before it.
struct Tables {
    bool quant[4] = {};
    bool dc[4] = {}, ac[4] = {};
    bool scanned[4] = {}; // components coded by a scan so far
};

// Quantisation tables: 64 values of 1..255 each (8-bit images; a 16-bit table is refused when a
// value does not fit in 8 bits, as players expect 8-bit tables).
void ParseDqt(const uint8_t* seg, size_t len, Tables& t) {
    size_t at = 0;
    if (len == 0)
        RefuseCorrupt("empty quantisation table segment");
    while (at < len) {
        const int precision = seg[at] >> 4, id = seg[at] & 15;
        if (precision > 1 || id > 3)
            RefuseCorrupt("bad quantisation table");
        const size_t bytes = precision ? 128 : 64;
        if (len - at - 1 < bytes)
            RefuseCorrupt("bad quantisation table length");
        for (size_t k = 0; k < 64; ++k) {
            const uint8_t* v = seg + at + 1 + (precision ? 2 * k : k);
            const unsigned value = precision ? Be16(v) : *v;
            if (value == 0 || value > 255)
                RefuseCorrupt("quantisation value " + std::to_string(value));
        }
        t.quant[id] = true;
        at += 1 + bytes;
    }
}

// Huffman tables: a prefix code that is complete enough to decode (not over-subscribed, no
// all-ones code), with symbols an 8-bit image can use.
void ParseDht(const uint8_t* seg, size_t len, Tables& t) {
    size_t at = 0;
    if (len == 0)
        RefuseCorrupt("empty Huffman table segment");
    while (at < len) {
        if (len - at < 17)
            RefuseCorrupt("bad Huffman table length");
        const int cls = seg[at] >> 4, id = seg[at] & 15;
        if (cls > 1 || id > 3)
            RefuseCorrupt("bad Huffman table");
        const uint8_t* counts = seg + at + 1;
        size_t total = 0;
        uint32_t code = 0;
        for (int l = 1; l <= 16; ++l) {
            total += counts[l - 1];
            code += counts[l - 1];
            if (code >= (uint32_t{1} << l))
                RefuseCorrupt("Huffman table is over-subscribed");
            code <<= 1;
        }
        if (total == 0 || total > 256 || len - at - 17 < total)
            RefuseCorrupt("bad Huffman table length");
        const uint8_t* symbols = counts + 16;
        for (size_t k = 0; k < total; ++k) {
            const uint8_t sym = symbols[k];
            if (cls == 0 ? sym > 11 : (sym & 15) > 10)
                RefuseCorrupt("bad Huffman table symbol");
        }
        (cls == 0 ? t.dc : t.ac)[id] = true;
        at += 17 + total;
    }
}

// Arithmetic conditioning tables: for DC a lower bound L no greater than the upper bound U,
// for AC a band limit K of 1..63.
void ParseDac(const uint8_t* seg, size_t len) {
    if (len == 0 || len % 2 != 0)
        RefuseCorrupt("bad arithmetic coding table");
    for (size_t at = 0; at < len; at += 2) {
        const int cls = seg[at] >> 4, id = seg[at] & 15;
        const uint8_t value = seg[at + 1];
        const bool valid = cls == 0 ? (value & 15) <= (value >> 4) : value >= 1 && value <= 63;
        if (cls > 1 || id > 3 || !valid)
            RefuseCorrupt("bad arithmetic coding table");
    }
}

// A scan header: its components belong to the frame, in frame order, each once, with tables
// defined before it; a sequential scan codes the whole block.
void ParseSos(const uint8_t* seg, size_t len, const JpegInfo& info, Tables& t) {
    if (len < 1)
        RefuseCorrupt("bad scan header");
    const int n = seg[0];
    if (n < 1 || n > 4 || len != 4 + 2 * static_cast<size_t>(n))
        RefuseCorrupt("bad scan header");
    const uint8_t ss = seg[1 + 2 * n], se = seg[2 + 2 * n], ah = seg[3 + 2 * n] >> 4,
                  al = seg[3 + 2 * n] & 15;
    const bool progressive = info.Progressive();
    if (!progressive) {
        if (ss != 0 || se != 63 || ah != 0 || al != 0)
            RefuseCorrupt("bad scan header");
    } else if (se > 63 || ss > se || (ss == 0 && se != 0) || (ss > 0 && n != 1) || ah > 13 ||
               al > 13) {
        RefuseCorrupt("bad progressive scan header");
    }
    int last = -1;
    for (int k = 0; k < n; ++k) {
        const uint8_t id = seg[1 + 2 * k];
        const int dcTable = seg[2 + 2 * k] >> 4, acTable = seg[2 + 2 * k] & 15;
        int c = 0;
        while (c < info.components && info.componentIds[c] != id)
            ++c;
        if (c == info.components || c <= last)
            RefuseCorrupt("bad component in a scan");
        last = c;
        if (!t.quant[info.quantTable[c]])
            RefuseCorrupt("a quantisation table is missing");
        if (dcTable > 3 || acTable > 3 || (info.Baseline() && (dcTable > 1 || acTable > 1)))
            RefuseCorrupt("bad table in a scan");
        // Arithmetic coding starts from default conditioning tables: none has to be defined.
        const bool needDc = !progressive || (ss == 0 && ah == 0);
        const bool needAc = !progressive || ss > 0;
        if (!info.Arithmetic() && ((needDc && !t.dc[dcTable]) || (needAc && !t.ac[acTable])))
            RefuseCorrupt("a Huffman table is missing");
        // A progressive image codes a component over several scans; the order of those is
        // libjpeg's to judge.
        if (!progressive && t.scanned[c])
            RefuseCorrupt("a component is coded twice");
        t.scanned[c] = true;
    }
}

// Markers that libjpeg stops at, wherever they stand: DHP and EXP of hierarchical images, JPG and
// JPG0..JPG13 reserved for extensions (JPG7 frames JPEG-LS).
void RefuseForeignMarker(uint8_t marker) {
    if (marker == 0xDE || marker == 0xDF)
        Refuse(JpegProblem::Unsupported, "hierarchical JPEG is not supported");
    if (marker == 0xF7)
        Refuse(JpegProblem::Unsupported, "JPEG-LS is not supported");
    if (marker == 0xC8 || (marker >= 0xF0 && marker <= 0xFD)) {
        Refuse(JpegProblem::Unsupported,
               "JPEG extensions are not supported (marker " + Hex(marker) + ")");
    }
}

// How far Inspect() reads.
enum class Extent { Header, WholeStream, WholeStreamIfThere };

// What data that ends early means: unless the whole stream was promised, that more of the file
// is needed.
std::optional<JpegInfo> RanShort(Extent extent) {
    if (extent != Extent::WholeStream)
        return std::nullopt;
    Refuse(JpegProblem::Truncated, "JPEG data is truncated");
}

// The image at its end marker (EOI, ending at `end`): every component was coded. Throws
// JpegFailure.
JpegInfo Completed(JpegInfo info, const Tables& tables, bool sawScan, size_t end) {
    if (!sawScan)
        Refuse(JpegProblem::Corrupt, "JPEG has no image data");
    // libjpeg shows a component no scan codes as flat grey, without a word.
    for (int c = 0; c < info.components; ++c)
        if (!tables.scanned[c])
            RefuseCorrupt("a component has no scan");
    info.end = end;
    DecideColour(info);
    return info;
}

std::optional<JpegInfo> Inspect(std::span<const uint8_t> data, Extent extent) {
    const uint8_t* d = data.data();
    const size_t size = data.size();
    if (extent == Extent::WholeStreamIfThere && size < 2 && (size == 0 || d[0] == 0xFF))
        return std::nullopt; // too little yet to tell
    if (size < 2 || d[0] != 0xFF || d[1] != 0xD8)
        Refuse(JpegProblem::NotJpeg, "not a JPEG file");
    JpegInfo info;
    bool sawSof = false, sawScan = false;
    size_t pos = 2;
    Tables tables;
    for (;;) {
        // The next marker must follow at once (0xFF fill bytes allowed).
        if (pos < size && d[pos] != 0xFF)
            RefuseCorrupt("stray bytes between segments");
        while (pos < size && d[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return RanShort(extent);
        const uint8_t marker = d[pos++];
        if (marker == 0xD9)
            return Completed(info, tables, sawScan, pos);
        if (marker == 0xD8)
            RefuseCorrupt("start marker repeated");
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00)
            RefuseCorrupt("marker " + Hex(marker) + " outside a scan");
        RefuseForeignMarker(marker);
        if (pos + 2 > size)
            return RanShort(extent);
        const size_t len = Be16(d + pos);
        if (len < 2)
            RefuseCorrupt("bad marker length");
        if (pos + len > size)
            return RanShort(extent);
        const uint8_t* seg = d + pos + 2;
        const size_t segLen = len - 2;
        if (IsSof(marker)) {
            if (sawSof)
                RefuseCorrupt("two frame headers");
            ParseSof(seg, segLen, marker, info);
            sawSof = true;
        } else if (marker >= 0xE0 && marker <= 0xEF) {
            // Only the header's blocks describe the image: one after the scans (an EXIF block
            // some tools append) is not read, so the header alone and the whole stream give
            // the same size and orientation.
            if (!sawScan)
                ParseApp(seg, segLen, marker, info);
        } else if (marker == 0xDA) {
            if (!sawSof)
                RefuseCorrupt("scan before frame header");
            ParseSos(seg, segLen, info, tables);
            if (!sawScan) {
                info.headerEnd = pos - 2;
                if (extent == Extent::Header) {
                    DecideColour(info);
                    return info;
                }
            }
            sawScan = true;
            pos = SkipEntropyData(d, size, pos + len);
            continue;
        } else if (marker == 0xDB) {
            ParseDqt(seg, segLen, tables);
        } else if (marker == 0xC4) {
            ParseDht(seg, segLen, tables);
        } else if (marker == 0xCC) {
            ParseDac(seg, segLen);
        } else if (marker == 0xDD) {
            if (segLen != 2)
                RefuseCorrupt("bad restart interval");
            info.restartInterval = Be16(seg);
        } else if (marker != 0xFE && marker != 0xDC) {
            RefuseCorrupt("unknown marker " + Hex(marker));
        }
        pos += len;
    }
}

} // namespace

std::optional<JpegInfo> InspectJpegHeader(std::span<const uint8_t> data) {
    return Inspect(data, Extent::Header);
}

JpegInfo InspectJpeg(std::span<const uint8_t> data) {
    return *Inspect(data, Extent::WholeStream); // the whole stream never asks for more
}

std::optional<JpegInfo> InspectJpegIfWhole(std::span<const uint8_t> data) {
    return Inspect(data, Extent::WholeStreamIfThere);
}

std::span<const uint8_t> WithoutMetadata(std::span<const uint8_t> jpeg,
                                         std::vector<uint8_t>& storage) {
    const uint8_t* d = jpeg.data();
    const size_t size = jpeg.size();
    // Byte ranges to leave out, in order.
    std::vector<std::pair<size_t, size_t>> drop;
    size_t pos = 2;
    while (pos + 1 < size) {
        const size_t start = pos;
        while (pos < size && d[pos] == 0xFF)
            ++pos;
        if (pos >= size || pos == start)
            return jpeg; // not as inspected: leave it alone
        const uint8_t marker = d[pos++];
        if (marker == 0xD9)
            break;
        if (pos + 2 > size)
            return jpeg;
        const size_t len = Be16(d + pos);
        if (len < 2 || pos + len > size)
            return jpeg;
        const uint8_t* seg = d + pos + 2;
        const size_t segLen = len - 2;
        const bool plainJfif = marker == 0xE0 && segLen == 14 && std::memcmp(seg, "JFIF\0", 5) == 0;
        const bool adobe = marker == 0xEE && segLen >= 12 && std::memcmp(seg, "Adobe", 5) == 0;
        if ((marker >= 0xE0 && marker <= 0xEF && !plainJfif && !adobe) || marker == 0xFE)
            drop.emplace_back(start, pos + len);
        pos += len;
        if (marker == 0xDA)
            pos = SkipEntropyData(d, size, pos);
    }
    if (drop.empty())
        return jpeg;
    storage.clear();
    if (storage.capacity() < size)
        storage.reserve(std::max(size, storage.capacity() + storage.capacity() / 2)); // as ReadFile
    size_t from = 0;
    for (const auto& [a, b] : drop) {
        storage.insert(storage.end(), d + from, d + a);
        from = b;
    }
    storage.insert(storage.end(), d + from, d + size);
    return {storage.data(), storage.size()};
}

namespace {

// Numbers of a TIFF structure in its byte order. Offsets must lie inside.
struct TiffNumbers {
    const uint8_t* t;
    bool little;
    uint32_t U16(size_t at) const {
        return little ? (t[at] | t[at + 1] << 8) : (t[at] << 8 | t[at + 1]);
    }
    uint32_t U32(size_t at) const {
        return little ? (U16(at) | U16(at + 2) << 16) : (U16(at) << 16 | U16(at + 2));
    }
};

} // namespace

int ExifOrientation(std::span<const uint8_t> tiff) {
    const uint8_t* t = tiff.data();
    const size_t n = tiff.size();
    if (n < 8)
        return 0;
    bool little;
    if (t[0] == 'I' && t[1] == 'I')
        little = true;
    else if (t[0] == 'M' && t[1] == 'M')
        little = false;
    else
        return 0;
    const TiffNumbers num{t, little};
    if (num.U16(2) != 42)
        return 0;
    const size_t ifd = num.U32(4);
    if (ifd < 8 || ifd > n || n - ifd < 2)
        return 0;
    const size_t count = num.U16(ifd);
    for (size_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        if (e + 12 > n)
            return 0;
        if (num.U16(e) == 0x0112) {
            if (num.U16(e + 2) != 3 || num.U32(e + 4) < 1)
                return 0; // not a SHORT
            return static_cast<int>(num.U16(e + 8));
        }
    }
    return 0;
}

} // namespace j2s
