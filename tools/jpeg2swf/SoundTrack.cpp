#include "SoundTrack.h"

#include "Failure.h"
#include "SwfRecords.h"

#include <lame/lame.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace j2s {

namespace {

// What a converted track is encoded at.
constexpr int kConvertedRate = 44100;
constexpr int kStereoKbits = 128;
constexpr int kMonoKbits = 64;

const char* const kAccepted =
    "not a sound file that can be read (MP3, WAV, FLAC and Ogg files are accepted)";

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f)
        throw Failure(path + ": cannot open: " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    while (const size_t got = std::fread(chunk, 1, sizeof chunk, f.get()))
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (std::ferror(f.get()))
        throw Failure(path + ": cannot read: " + std::strerror(errno));
    return bytes;
}

// Whether the bytes start as a container that holds sound in another form than bare MP3 frames.
bool OtherContainer(const std::vector<uint8_t>& b) {
    for (const char* magic : {"RIFF", "RIFX", "RF64", "fLaC", "OggS", "FORM", "caff", ".snd"})
        if (b.size() >= 4 && std::memcmp(b.data(), magic, 4) == 0)
            return true;
    return false;
}

// Standard error sent to /dev/null while it lives: the MP3 decoder inside libsndfile writes its
// warnings there, and a problem is reported in one line of our own. Only while no other thread
// writes (the sound track is read before the images).
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

using SoundFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;
using Encoder = std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)>;

// Decodes the file with libsndfile and encodes it with LAME at 44100 Hz, mono or stereo as it
// is (more channels are mixed down to two). Throws Failure("PATH: REASON").
std::vector<uint8_t> Convert(const std::string& path) {
    const QuietStderr quiet;
    SF_INFO info{};
    SoundFile in(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!in)
        throw Failure(path + ": " + kAccepted);
    if (info.channels < 1 || info.samplerate < 1)
        throw Failure(path + ": " + kAccepted);
    const int channels = std::min(info.channels, 2);
    Encoder lame(lame_init(), lame_close);
    if (!lame)
        throw Failure("not enough memory");
    lame_set_in_samplerate(lame.get(), info.samplerate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_out_samplerate(lame.get(), kConvertedRate);
    lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), channels == 1 ? kMonoKbits : kStereoKbits);
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_quality(lame.get(), 5);
    if (lame_init_params(lame.get()) < 0)
        throw Failure(path + ": the sound cannot be encoded as MP3");

    constexpr int kChunk = 4096;
    std::vector<float> interleaved(size_t(kChunk) * size_t(info.channels));
    std::vector<float> left(kChunk), right(kChunk);
    std::vector<uint8_t> mp3, out(kChunk * 5 / 4 + 7200);
    sf_count_t total = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(in.get(), interleaved.data(), kChunk);
        if (got <= 0)
            break;
        total += got;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = &interleaved[size_t(i) * size_t(info.channels)];
            if (info.channels <= 2) {
                left[size_t(i)] = frame[0];
                right[size_t(i)] = frame[channels - 1];
                continue;
            }
            // Even channels to the left, odd ones to the right.
            float l = 0, r = 0;
            for (int c = 0; c < info.channels; ++c)
                (c % 2 ? r : l) += frame[c];
            left[size_t(i)] = l / float((info.channels + 1) / 2);
            right[size_t(i)] = r / float(info.channels / 2);
        }
        const int n = lame_encode_buffer_ieee_float(lame.get(), left.data(), right.data(), int(got),
                                                    out.data(), int(out.size()));
        if (n < 0)
            throw Failure(path + ": the sound cannot be encoded as MP3");
        mp3.insert(mp3.end(), out.begin(), out.begin() + n);
    }
    if (total == 0)
        throw Failure(path + ": holds no sound");
    const int n = lame_encode_flush(lame.get(), out.data(), int(out.size()));
    if (n < 0)
        throw Failure(path + ": the sound cannot be encoded as MP3");
    mp3.insert(mp3.end(), out.begin(), out.begin() + n);
    return mp3;
}

// Whether a movie streams MP3 at this rate.
bool StreamableRate(uint32_t sampleRate) {
    return sampleRate == 44100 || sampleRate == 22050 || sampleRate == 11025;
}

} // namespace

std::optional<SoundTrack> PassThroughTrack(std::vector<uint8_t> bytes) {
    if (OtherContainer(bytes))
        return std::nullopt;
    SoundTrack track;
    track.frames = FindMp3Frames(bytes);
    if (track.frames.starts.empty() || !track.frames.uniform ||
        !StreamableRate(track.frames.sampleRate))
        return std::nullopt;
    track.bytes = std::move(bytes);
    return track;
}

SoundTrack LoadSoundTrack(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (std::optional<SoundTrack> track = PassThroughTrack(std::move(bytes)))
        return std::move(*track);
    SoundTrack track;
    track.bytes = Convert(path);
    track.frames = FindMp3Frames(track.bytes);
    track.converted = true;
    if (track.frames.starts.empty())
        throw Failure(path + ": holds no sound");
    return track;
}

namespace {

// The SoundStreamHead2 / DefineSound format byte: MP3, the rate, 16-bit, mono or stereo.
uint8_t FormatByte(const Mp3Stream& s) {
    const uint8_t rateCode = s.sampleRate == 44100 ? 3 : s.sampleRate == 22050 ? 2 : 1;
    return uint8_t(2 << 4 | rateCode << 2 | 1 << 1 | (s.mono ? 0 : 1));
}

} // namespace

void WriteEventSound(ByteWriter& out, const SoundTrack& track, uint16_t soundId, bool loop) {
    const Mp3Stream& s = track.frames;
    uint64_t bytes = 0;
    for (size_t size : s.sizes)
        bytes += size;
    if (bytes + 16 > 0xFFFFFFFFULL)
        throw Failure("the sound track is too large for a movie");
    WriteLongTagHeader(out, tag::DefineSound, uint32_t(2 + 1 + 4 + 2 + bytes));
    out.U16(soundId);
    out.U8(FormatByte(s));
    out.U32(uint32_t(std::min<uint64_t>(s.Samples(), 0xFFFFFFFFULL)));
    out.U16(0); // seek samples
    for (size_t f = 0; f < s.starts.size(); ++f)
        out.Bytes(std::span(track.bytes).subspan(s.starts[f], s.sizes[f]));
    // SOUNDINFO: no second copy over one that plays (SyncNoMultiple), and the loop count.
    constexpr uint8_t kNoMultiple = 0x10, kHasLoops = 0x04;
    WriteTagHeader(out, tag::StartSound, loop ? 5 : 3);
    out.U16(soundId);
    out.U8(loop ? kNoMultiple | kHasLoops : kNoMultiple);
    if (loop)
        out.U16(0xFFFF);
}

SoundBlocks::SoundBlocks(const SoundTrack& track, uint16_t rate88)
    : track_(track), rate88_(rate88) {}

uint64_t SoundBlocks::SamplesBy(uint64_t frame) const {
    return (frame + 1) * track_.frames.sampleRate * 256 / rate88_;
}

void SoundBlocks::WriteHead(ByteWriter& out) const {
    const Mp3Stream& s = track_.frames;
    // As played (the low four bits: rate, 16-bit, channels), and as streamed (with MP3 on top).
    const uint8_t format = FormatByte(s);
    const uint64_t perFrame = (uint64_t{s.sampleRate} * 256 + rate88_ / 2) / rate88_;
    WriteTagHeader(out, tag::SoundStreamHead2, 6);
    out.U8(format & 0x0F);
    out.U8(format);
    out.U16(uint16_t(std::min<uint64_t>(perFrame, 0xFFFF)));
    out.U16(0); // latency seek
}

void SoundBlocks::WriteNext(ByteWriter& out) {
    const Mp3Stream& s = track_.frames;
    const uint64_t start = frame_ == 0 ? 0 : SamplesBy(frame_ - 1);
    const uint64_t end = SamplesBy(frame_);
    ++frame_;
    if (next_ >= s.starts.size())
        return; // the track has ended
    // Whole MP3 frames, as many as keep the samples written within half a frame of the end of
    // this movie frame; SeekSamples says where in them this movie frame starts.
    const int64_t seek = std::clamp<int64_t>(int64_t(start) - int64_t(written_), -32768, 32767);
    size_t first = next_, bytes = 0;
    while (next_ < s.starts.size() && written_ + s.samplesPerFrame / 2 <= end) {
        written_ += s.samplesPerFrame;
        bytes += s.sizes[next_];
        ++next_;
    }
    const uint64_t samples = uint64_t{s.samplesPerFrame} * (next_ - first);
    WriteTagHeader(out, tag::SoundStreamBlock, uint32_t(4 + bytes));
    out.U16(uint16_t(std::min<uint64_t>(samples, 0xFFFF)));
    out.U16(uint16_t(int16_t(seek)));
    for (size_t f = first; f < next_; ++f)
        out.Bytes(std::span(track_.bytes).subspan(s.starts[f], s.sizes[f]));
}

} // namespace j2s
