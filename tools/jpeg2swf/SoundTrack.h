#pragma once
// The movie's sound track: MP3 frames at a rate a movie can stream (44100, 22050 or 11025 Hz).
// An MP3 file at one of those rates is taken as it is; any other sound file libsndfile reads
// (WAV, FLAC, Ogg, MP3 at other rates) is decoded and encoded again with LAME at 44100 Hz.

#include "ByteWriter.h"
#include "Mp3Frames.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace j2s {

struct SoundTrack {
    std::vector<uint8_t> bytes; // the MP3 data the frames lie in
    Mp3Stream frames;
    bool converted = false; // encoded here from another kind of file
    double Seconds() const { return double(frames.Samples()) / frames.sampleRate; }
};

// The sound track of an MP3 file's bytes at a streamable rate, frames found in it; nothing when
// they need converting (no MP3 frames, another rate, or rates and channels that change).
std::optional<SoundTrack> PassThroughTrack(std::vector<uint8_t> bytes);

// The sound track of the file at `path`. Throws Failure("PATH: REASON").
SoundTrack LoadSoundTrack(const std::string& path);

// The track as an event sound: DefineSound with every frame, and StartSound that plays it once
// the timeline reaches it, never a second time over itself, looping (65535 times) or once.
void WriteEventSound(ByteWriter& out, const SoundTrack& track, uint16_t soundId, bool loop);

// The stream sound of a movie: its head and, frame after frame, the block of whole MP3 frames
// that keeps the sound in step with the frames (at rate88 / 256 frames a second). Frames after
// the end of the track have no block.
class SoundBlocks {
public:
    SoundBlocks(const SoundTrack& track, uint16_t rate88);
    // SoundStreamHead2, in the first frame.
    void WriteHead(ByteWriter& out) const;
    // The SoundStreamBlock of the next frame, if the track reaches it.
    void WriteNext(ByteWriter& out);

private:
    // The samples played by the end of frame `frame` (0-based).
    uint64_t SamplesBy(uint64_t frame) const;

    const SoundTrack& track_;
    uint16_t rate88_;
    uint64_t frame_ = 0;   // the next frame
    size_t next_ = 0;      // the next MP3 frame
    uint64_t written_ = 0; // samples in the blocks so far
};

} // namespace j2s
