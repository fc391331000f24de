#pragma once
// The movie's stream sound: the MP3 data of its frames, one after another from a frame on,
// decoded with libmpg123 into 16-bit samples. Plain C++.

#include "SwfMovie.h"

#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace vm {

class StreamSound {
public:
    explicit StreamSound(const SwfMovie& movie);
    ~StreamSound();
    StreamSound(const StreamSound&) = delete;
    StreamSound& operator=(const StreamSound&) = delete;

    int Rate() const { return int(movie_.Sound().rate); }
    int Channels() const { return movie_.Sound().stereo ? 2 : 1; }

    // Starts the sound over at a frame.
    void StartAt(size_t frame);
    // Up to `count` interleaved samples that follow; after the last frame the sound goes on
    // from the first, as the movie does when it loops. Fewer only when no frame holds sound.
    size_t Read(int16_t* out, size_t count);

private:
    bool FeedNextFrame();

    const SwfMovie& movie_;
    mpg123_handle_struct* mh_ = nullptr;
    size_t next_ = 0; // the frame whose data goes in next
    std::vector<int16_t> pending_;
    size_t pendingAt_ = 0;
};

} // namespace vm
