#include "JpegInspect.h"

#include "Failure.h"
#include "JpegSegments.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace j2s {

namespace {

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

void ParseSof(std::span<const uint8_t> body, uint8_t m, JpegInfo& info) {
    const uint8_t* seg = body.data();
    const size_t len = body.size();
    if (len < 6)
        Refuse(JpegProblem::Corrupt, kBadFrameHeader);
    info.sofMarker = m;
    info.precision = seg[0];
    info.height = Be16(seg + 1);
    info.width = Be16(seg + 3);
    info.components = seg[5];
    if (m == marker::SOF3 || m == marker::SOF7 || m == marker::SOF11 || m == marker::SOF15)
        Refuse(JpegProblem::Unsupported, "lossless JPEG is not supported");
    if (m == marker::SOF5 || m == marker::SOF6 || m == marker::SOF13 || m == marker::SOF14)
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

void ParseApp(std::span<const uint8_t> body, uint8_t m, JpegInfo& info) {
    const uint8_t* seg = body.data();
    const size_t len = body.size();
    if (m == marker::APP0 && len >= 5 && std::memcmp(seg, "JFIF\0", 5) == 0) {
        info.hasJfif = true;
    } else if (m == marker::APP1 && !info.hasExif && len >= 6 &&
               std::memcmp(seg, "Exif\0", 5) == 0) {
        info.hasExif = true;
        const int o = ExifOrientation({seg + 6, len - 6});
        info.orientation = o >= 1 && o <= 8 ? o : 1;
    } else if (m == marker::APP14 && len >= 12 && std::memcmp(seg, "Adobe", 5) == 0) {
        info.hasAdobe = true;
        info.adobeTransform = seg[11];
    }
}

// What the tables and scans so far define; a scan may only use what stands before it.
struct Tables {
    bool quant[4] = {};
    bool dc[4] = {}, ac[4] = {};
    bool scanned[4] = {}; // components coded by a scan so far
};

// Quantisation tables: 64 values of 1..255 each (8-bit images; a 16-bit table is refused when a
// value does not fit in 8 bits, as players expect 8-bit tables).
void ParseDqt(std::span<const uint8_t> body, Tables& t) {
    const uint8_t* seg = body.data();
    const size_t len = body.size();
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

// Huffman tables: each one readable (HuffmanTables checks them) defines its class and number.
void ParseDht(std::span<const uint8_t> body, Tables& t) {
    HuffmanTables tables(body);
    HuffmanTableDefinition table;
    while (tables.Next(table))
        (table.tableClass == 0 ? t.dc : t.ac)[table.id] = true;
}

// Arithmetic conditioning tables: for DC a lower bound L no greater than the upper bound U,
// for AC a band limit K of 1..63.
void ParseDac(std::span<const uint8_t> body) {
    const uint8_t* seg = body.data();
    const size_t len = body.size();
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
void ParseSos(std::span<const uint8_t> body, const JpegInfo& info, Tables& t) {
    const ScanHeader scan = ReadScanHeader(body);
    const int n = scan.components;
    const uint8_t ss = scan.ss, se = scan.se, ah = scan.ah, al = scan.al;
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
        const int dcTable = scan.dcTables[k], acTable = scan.acTables[k];
        const int c = info.ComponentIndex(scan.componentIds[k]);
        if (c < 0 || c <= last)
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
    if (size < 2 || d[0] != 0xFF || d[1] != marker::SOI)
        Refuse(JpegProblem::NotJpeg, "not a JPEG file");
    JpegInfo info;
    bool sawSof = false, sawScan = false;
    Tables tables;
    JpegSegments segments(data);
    for (Segment seg; segments.Next(seg);) {
        const uint8_t m = seg.marker;
        if (marker::IsSof(m)) {
            if (sawSof)
                RefuseCorrupt("two frame headers");
            ParseSof(seg.body, m, info);
            sawSof = true;
        } else if (marker::IsApp(m)) {
            // Only the header's blocks describe the image: one after the scans (an EXIF block
            // some tools append) is not read, so the header alone and the whole stream give
            // the same size and orientation.
            if (!sawScan)
                ParseApp(seg.body, m, info);
        } else if (m == marker::SOS) {
            if (!sawSof)
                RefuseCorrupt("scan before frame header");
            ParseSos(seg.body, info, tables);
            if (!sawScan) {
                info.headerEnd = seg.at;
                if (extent == Extent::Header) {
                    DecideColour(info);
                    return info;
                }
            }
            sawScan = true;
        } else if (m == marker::DQT) {
            ParseDqt(seg.body, tables);
        } else if (m == marker::DHT) {
            ParseDht(seg.body, tables);
        } else if (m == marker::DAC) {
            ParseDac(seg.body);
        } else if (m == marker::DRI) {
            info.restartInterval = ReadRestartInterval(seg.body);
        }
    }
    if (!segments.ImageEnd())
        return RanShort(extent);
    return Completed(info, tables, sawScan, segments.ImageEnd());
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
    JpegSegments segments(jpeg);
    for (Segment seg; segments.Next(seg);) {
        const uint8_t m = seg.marker;
        const std::span<const uint8_t> body = seg.body;
        const bool plainJfif =
            m == marker::APP0 && body.size() == 14 && std::memcmp(body.data(), "JFIF\0", 5) == 0;
        const bool adobe =
            m == marker::APP14 && body.size() >= 12 && std::memcmp(body.data(), "Adobe", 5) == 0;
        if ((marker::IsApp(m) && !plainJfif && !adobe) || m == marker::COM)
            drop.emplace_back(seg.start, seg.end);
    }
    if (!segments.ImageEnd())
        return jpeg; // not as inspected: leave it alone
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
