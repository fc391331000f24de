#include "JpegSegments.h"

#include <cstring>

namespace j2s {

void Refuse(JpegProblem problem, const std::string& reason) {
    throw JpegFailure(problem, reason);
}

void RefuseCorrupt(const std::string& what) {
    Refuse(JpegProblem::Corrupt, "JPEG data is corrupt (" + what + ")");
}

namespace {

std::string Hex(uint8_t m) {
    static const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[m >> 4] + digits[m & 15];
}

// Markers that libjpeg stops at, wherever they stand: DHP and EXP of hierarchical images, JPG and
// JPG0..JPG13 reserved for extensions (JPG7 frames JPEG-LS).
void RefuseForeignMarker(uint8_t m) {
    if (m == marker::DHP || m == marker::EXP)
        Refuse(JpegProblem::Unsupported, "hierarchical JPEG is not supported");
    if (m == marker::JPG7)
        Refuse(JpegProblem::Unsupported, "JPEG-LS is not supported");
    if (m == marker::JPG || (m >= marker::JPG0 && m <= marker::JPG13)) {
        Refuse(JpegProblem::Unsupported,
               "JPEG extensions are not supported (marker " + Hex(m) + ")");
    }
}

// Markers with a segment of their own besides the frame headers and APPn blocks.
bool IsKnownSegment(uint8_t m) {
    return marker::IsSof(m) || marker::IsApp(m) || m == marker::SOS || m == marker::DQT ||
           m == marker::DHT || m == marker::DAC || m == marker::DRI || m == marker::DNL ||
           m == marker::COM;
}

// Skips entropy-coded data from `pos`; returns the offset of the next marker's 0xFF, or size.
// Inside the data 0xFF stands before a stuffed zero, a restart marker or another 0xFF (a fill
// byte).
size_t SkipEntropyData(const uint8_t* d, size_t size, size_t pos) {
    while (pos < size) {
        const void* ff = std::memchr(d + pos, 0xFF, size - pos);
        if (!ff)
            return size;
        pos = static_cast<const uint8_t*>(ff) - d;
        if (pos + 1 >= size)
            return size;
        const uint8_t next = d[pos + 1];
        if (next == 0x00 || marker::IsRst(next))
            pos += 2;
        else if (next == 0xFF)
            pos += 1;
        else
            return pos;
    }
    return size;
}

} // namespace

bool JpegSegments::Next(Segment& segment) {
    if (inScan_) {
        pos_ = SkipEntropyData(d_, size_, pos_);
        inScan_ = false;
    }
    // The next marker must follow at once (0xFF fill bytes allowed).
    if (pos_ < size_ && d_[pos_] != 0xFF)
        RefuseCorrupt("stray bytes between segments");
    const size_t start = pos_;
    while (pos_ < size_ && d_[pos_] == 0xFF)
        ++pos_;
    if (pos_ >= size_)
        return false;
    const uint8_t m = d_[pos_++];
    if (m == marker::EOI) {
        imageEnd_ = pos_;
        return false;
    }
    if (m == marker::SOI)
        RefuseCorrupt("start marker repeated");
    if (m == marker::TEM || marker::IsRst(m) || m == 0x00)
        RefuseCorrupt("marker " + Hex(m) + " outside a scan");
    RefuseForeignMarker(m);
    if (pos_ + 2 > size_)
        return false;
    const size_t len = Be16(d_ + pos_);
    if (len < 2)
        RefuseCorrupt("bad marker length");
    if (pos_ + len > size_)
        return false;
    if (!IsKnownSegment(m))
        RefuseCorrupt("unknown marker " + Hex(m));
    segment = Segment{m, start, pos_ - 2, pos_ + len, {d_ + pos_ + 2, len - 2}};
    pos_ += len;
    if (m == marker::SOS) {
        scanStart_ = pos_;
        inScan_ = true;
    }
    return true;
}

void JpegSegments::ScanDataEnds(size_t length) {
    pos_ = scanStart_ + length;
    inScan_ = false;
}

HuffmanTables::HuffmanTables(std::span<const uint8_t> body) : body_(body) {
    if (body.empty())
        RefuseCorrupt("empty Huffman table segment");
}

bool HuffmanTables::Next(HuffmanTableDefinition& table) {
    const uint8_t* seg = body_.data();
    const size_t len = body_.size();
    if (at_ >= len)
        return false;
    if (len - at_ < 17)
        RefuseCorrupt("bad Huffman table length");
    const int cls = seg[at_] >> 4, id = seg[at_] & 15;
    if (cls > 1 || id > 3)
        RefuseCorrupt("bad Huffman table");
    const uint8_t* counts = seg + at_ + 1;
    size_t total = 0;
    uint32_t code = 0;
    for (int l = 1; l <= 16; ++l) {
        total += counts[l - 1];
        code += counts[l - 1];
        if (code >= (uint32_t{1} << l))
            RefuseCorrupt("Huffman table is over-subscribed");
        code <<= 1;
    }
    if (total == 0 || total > 256 || len - at_ - 17 < total)
        RefuseCorrupt("bad Huffman table length");
    const uint8_t* symbols = counts + 16;
    for (size_t k = 0; k < total; ++k) {
        const uint8_t sym = symbols[k];
        if (cls == 0 ? sym > 11 : (sym & 15) > 10)
            RefuseCorrupt("bad Huffman table symbol");
    }
    table = {cls, id, counts, symbols, total};
    at_ += 17 + total;
    return true;
}

ScanHeader ReadScanHeader(std::span<const uint8_t> body) {
    const uint8_t* seg = body.data();
    if (body.empty())
        RefuseCorrupt("bad scan header");
    ScanHeader scan;
    const int n = seg[0];
    if (n < 1 || n > 4 || body.size() != 4 + 2 * static_cast<size_t>(n))
        RefuseCorrupt("bad scan header");
    scan.components = n;
    for (int k = 0; k < n; ++k) {
        scan.componentIds[k] = seg[1 + 2 * k];
        scan.dcTables[k] = seg[2 + 2 * k] >> 4;
        scan.acTables[k] = seg[2 + 2 * k] & 15;
    }
    scan.ss = seg[1 + 2 * n];
    scan.se = seg[2 + 2 * n];
    scan.ah = seg[3 + 2 * n] >> 4;
    scan.al = seg[3 + 2 * n] & 15;
    return scan;
}

uint16_t ReadRestartInterval(std::span<const uint8_t> body) {
    if (body.size() != 2)
        RefuseCorrupt("bad restart interval");
    return Be16(body.data());
}

} // namespace j2s
