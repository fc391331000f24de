#pragma once
// MPEG audio layer III frames found in a file's bytes: tags (ID3v2 in front, ID3v1 and APE at the
// end), an encoder's Xing/Info or VBRI header frame and junk between frames are passed over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace j2s {

// The fields of a layer III frame header that matter here.
struct Mp3Header {
    uint32_t sampleRate = 0;      // 8000 .. 48000
    uint32_t samplesPerFrame = 0; // 1152 (MPEG-1) or 576 (MPEG-2 and 2.5)
    uint32_t frameBytes = 0;      // the whole frame, header included
    uint8_t version = 0;          // the header's version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    bool mono = false;
};

// The header at the start of `bytes`; nothing when they do not start a layer III frame whose
// length is known (free format has none).
std::optional<Mp3Header> ReadMp3Header(std::span<const uint8_t> bytes);

struct Mp3Stream {
    uint32_t sampleRate = 0;
    uint32_t samplesPerFrame = 0;
    bool mono = false;
    bool uniform = true;               // every frame has the first one's rate and channels
    std::vector<size_t> starts, sizes; // each frame's place in the bytes
    uint64_t Samples() const { return uint64_t{samplesPerFrame} * starts.size(); }
};

// The audio frames of an MP3 file's bytes, in order; none when it has none. A frame cut short by
// the end of the data is left out. The frames of a file whose rate or channels change on the way
// are all kept, `uniform` false.
Mp3Stream FindMp3Frames(std::span<const uint8_t> bytes);

} // namespace j2s
