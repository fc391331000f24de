// libFuzzer target: a sound track's bytes as a conversion takes them when they pass through
// (MP3 frames found past tags and junk, then streamed in blocks frame by frame). Every frame
// found must lie inside the bytes and start with a layer III header of its length, and the
// blocks must carry every frame once, in order.
#include "ByteWriter.h"
#include "Mp3Frames.h"
#include "SoundTrack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const j2s::Mp3Stream s = j2s::FindMp3Frames(bytes);
    for (size_t i = 0; i < s.starts.size(); ++i) {
        if (s.starts[i] + s.sizes[i] > size ||
            (i > 0 && s.starts[i] < s.starts[i - 1] + s.sizes[i - 1]))
            std::abort();
        const auto h = j2s::ReadMp3Header(std::span(bytes).subspan(s.starts[i]));
        if (!h || h->frameBytes != s.sizes[i])
            std::abort();
    }
    const std::optional<j2s::SoundTrack> track = j2s::PassThroughTrack(bytes);
    if (!track)
        return 0;
    // A rate from the first byte: 1 to 64 frames a second.
    const auto rate88 = uint16_t((1 + (size > 0 ? data[0] % 64 : 0)) << 8);
    j2s::SoundBlocks blocks(*track, rate88);
    j2s::ByteWriter out;
    blocks.WriteHead(out);
    size_t payload = 0;
    for (int frame = 0; frame < 100000; ++frame) {
        j2s::ByteWriter b;
        blocks.WriteNext(b);
        if (b.Size() == 0)
            break;
        const size_t header = (b.Data()[0] & 0x3F) == 0x3F ? 6 : 2;
        payload += b.Size() - header - 4;
    }
    size_t all = 0;
    for (size_t n : track->frames.sizes)
        all += n;
    if (payload != all)
        std::abort();
    return 0;
}
