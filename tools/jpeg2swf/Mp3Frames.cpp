#include "Mp3Frames.h"

#include <algorithm>
#include <cstring>

namespace j2s {

namespace {

constexpr uint32_t kRates[4][3] = {
    {11025, 12000, 8000},  // MPEG-2.5
    {0, 0, 0},             // reserved
    {22050, 24000, 16000}, // MPEG-2
    {44100, 48000, 32000}, // MPEG-1
};
// Layer III bit rates in kbit/s, by bit rate index (0 is free format, 15 not allowed).
constexpr uint32_t kKbitsMpeg1[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                      112, 128, 160, 192, 224, 256, 320, 0};
constexpr uint32_t kKbitsMpeg2[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                      64, 80, 96, 112, 128, 144, 160, 0};

bool StartsWith(std::span<const uint8_t> bytes, const char* text) {
    const size_t n = std::strlen(text);
    return bytes.size() >= n && std::memcmp(bytes.data(), text, n) == 0;
}

uint32_t SyncSafe(const uint8_t* p) {
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 |
           uint32_t(p[3] & 0x7F);
}

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The bytes after any ID3v2 tags in front.
std::span<const uint8_t> WithoutId3v2(std::span<const uint8_t> bytes) {
    while (bytes.size() >= 10 && StartsWith(bytes, "ID3") && bytes[3] != 0xFF && bytes[4] != 0xFF &&
           ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) == 0) {
        const uint64_t size = 10 + uint64_t{SyncSafe(&bytes[6])} + ((bytes[5] & 0x10) ? 10 : 0);
        bytes = bytes.subspan(std::min<uint64_t>(size, bytes.size()));
    }
    return bytes;
}

// The bytes before an ID3v1 tag and an APE tag at the end (in either order).
std::span<const uint8_t> WithoutTrailingTags(std::span<const uint8_t> bytes) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        if (bytes.size() >= 128 && StartsWith(bytes.last(128), "TAG")) {
            bytes = bytes.first(bytes.size() - 128);
            trimmed = true;
        }
        if (bytes.size() >= 32 && StartsWith(bytes.last(32), "APETAGEX")) {
            const uint8_t* footer = bytes.last(32).data();
            const uint64_t size = uint64_t{LittleEndian32(footer + 12)} +
                                  ((LittleEndian32(footer + 20) & 0x80000000U) ? 32 : 0);
            bytes = bytes.first(bytes.size() -
                                std::min<uint64_t>(std::max<uint64_t>(size, 32), bytes.size()));
            trimmed = true;
        }
    }
    return bytes;
}

// Whether the frame is an encoder's header frame (Xing, Info or VBRI) that holds no sound.
bool IsInfoFrame(std::span<const uint8_t> frame, const Mp3Header& h) {
    const size_t sideInfo = h.version == 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    const auto Has = [&](size_t at, const char* text) {
        return frame.size() >= at + 4 && StartsWith(frame.subspan(at), text);
    };
    return Has(4 + sideInfo, "Xing") || Has(4 + sideInfo, "Info") || Has(4 + 32, "VBRI");
}

bool SameKind(const Mp3Header& a, const Mp3Header& b) {
    return a.version == b.version && a.sampleRate == b.sampleRate;
}

} // namespace

std::optional<Mp3Header> ReadMp3Header(std::span<const uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b[1] >> 3) & 3;
    const int layer = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (version == 1 || layer != 1 || rateIndex == 3 || (b[3] & 3) == 2)
        return std::nullopt;
    const uint32_t kbits = (version == 3 ? kKbitsMpeg1 : kKbitsMpeg2)[bitrateIndex];
    if (kbits == 0)
        return std::nullopt;
    Mp3Header h;
    h.version = uint8_t(version);
    h.sampleRate = kRates[version][rateIndex];
    h.samplesPerFrame = version == 3 ? 1152 : 576;
    h.frameBytes = (version == 3 ? 144 : 72) * kbits * 1000 / h.sampleRate + ((b[2] >> 1) & 1);
    h.mono = (b[3] >> 6) == 3;
    return h;
}

Mp3Stream FindMp3Frames(std::span<const uint8_t> file) {
    const std::span<const uint8_t> bytes = WithoutTrailingTags(WithoutId3v2(file));
    const auto skipped = size_t(bytes.data() - file.data());
    Mp3Stream s;
    std::optional<Mp3Header> first;
    size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        const std::optional<Mp3Header> h = ReadMp3Header(bytes.subspan(pos));
        if (!h || (first && !SameKind(*first, *h))) {
            ++pos; // junk
            continue;
        }
        if (pos + h->frameBytes > bytes.size())
            break; // cut short
        const size_t next = pos + h->frameBytes;
        if (!first) {
            // The first frame must be followed by another of its kind, or by the end: a stray
            // sync pattern is not taken for the start of the sound.
            const std::optional<Mp3Header> after = ReadMp3Header(bytes.subspan(next));
            if (next != bytes.size() && !(after && SameKind(*h, *after))) {
                ++pos;
                continue;
            }
            first = h;
            s.sampleRate = h->sampleRate;
            s.samplesPerFrame = h->samplesPerFrame;
            s.mono = h->mono;
            if (IsInfoFrame(bytes.subspan(pos, h->frameBytes), *h)) {
                pos = next;
                continue;
            }
        }
        if (h->mono != s.mono)
            s.uniform = false;
        s.starts.push_back(skipped + pos);
        s.sizes.push_back(h->frameBytes);
        pos = next;
    }
    return s;
}

} // namespace j2s
