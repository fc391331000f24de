#pragma once
// The movie's stream sound: the MP3 data of its frames, one after another from a frame on,
// decoded with libmpg123 into 16-bit samples. Plain C++.

#include "SwfMovie.h"

#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace vm {

// Decoded sound, interleaved 16-bit samples, as an audio output pulls it.
class SoundSamples {
public:
    virtual ~SoundSamples() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // Starts the sound over (at a frame of the movie, where that means something).
    virtual void StartAt(size_t frame) = 0;
    // Up to `count` samples that follow; fewer when the sound has ended.
    virtual size_t Read(int16_t* out, size_t count) = 0;
};

class StreamSound : public SoundSamples {
public:
    explicit StreamSound(const SwfMovie& movie);
    ~StreamSound() override;
    StreamSound(const StreamSound&) = delete;
    StreamSound& operator=(const StreamSound&) = delete;

    int Rate() const override { return int(movie_.Sound().rate); }
    int Channels() const override { return movie_.Sound().stereo ? 2 : 1; }

    // Starts the sound over at a frame.
    void StartAt(size_t frame) override;
    // Up to `count` interleaved samples that follow; after the last frame the sound goes on
    // from the first, as the movie does when it loops. Fewer only when no frame holds sound.
    size_t Read(int16_t* out, size_t count) override;

private:
    bool FeedNextFrame();

    const SwfMovie& movie_;
    mpg123_handle_struct* mh_ = nullptr;
    size_t next_ = 0; // the frame whose data goes in next
    std::vector<int16_t> pending_;
    size_t pendingAt_ = 0;
};

// A sound of its own (DefineSound), from its start, `loops` times over.
class EventSound : public SoundSamples {
public:
    EventSound(const SwfMovie& movie, uint16_t sound, uint16_t loops);
    ~EventSound() override;
    EventSound(const EventSound&) = delete;
    EventSound& operator=(const EventSound&) = delete;

    int Rate() const override { return int(sound_.rate); }
    int Channels() const override { return sound_.stereo ? 2 : 1; }
    void StartAt(size_t frame) override;
    size_t Read(int16_t* out, size_t count) override;

private:
    const SwfMovie& movie_;
    const SwfEventSound sound_;
    const uint16_t loops_;
    mpg123_handle_struct* mh_ = nullptr;
    uint32_t fed_ = 0;  // rounds of the data given to the decoder
    bool gave_ = false; // whether the round fed last gave samples
    bool ended_ = false;
};

} // namespace vm
