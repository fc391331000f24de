#include "StreamSound.h"

#include <algorithm>
#include <cstring>
#include <mpg123.h>
#include <stdexcept>

namespace vm {

namespace {

// An MP3 decoder that always gives the rate and channels the movie announces, 16-bit.
mpg123_handle* NewDecoder(uint32_t rate, bool stereo) {
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        throw std::runtime_error("the MP3 decoder cannot start");
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, long(rate), stereo ? MPG123_STEREO : MPG123_MONO, MPG123_ENC_SIGNED_16);
    return mh;
}

} // namespace

StreamSound::StreamSound(const SwfMovie& movie)
    : movie_(movie), mh_(NewDecoder(movie.Sound().rate, movie.Sound().stereo)) {
    StartAt(0);
}

StreamSound::~StreamSound() {
    mpg123_delete(mh_);
}

void StreamSound::StartAt(size_t frame) {
    mpg123_close(mh_);
    mpg123_open_feed(mh_);
    next_ = std::min(frame, movie_.FrameCount() - 1);
    pending_.clear();
    pendingAt_ = 0;
}

bool StreamSound::FeedNextFrame() {
    // The next frame with sound, at most one round of the movie away.
    for (size_t i = 0; i < movie_.FrameCount(); ++i) {
        const SwfFrame& f = movie_.Frame(next_);
        next_ = next_ + 1 < movie_.FrameCount() ? next_ + 1 : 0;
        if (f.soundLength == 0)
            continue;
        const auto data = movie_.Bytes(f.soundOffset, f.soundLength);
        mpg123_feed(mh_, data.data(), data.size());
        unsigned char buffer[16384];
        for (;;) {
            size_t done = 0;
            const int rc = mpg123_read(mh_, buffer, sizeof buffer, &done);
            const auto* samples = reinterpret_cast<const int16_t*>(buffer);
            pending_.insert(pending_.end(), samples, samples + done / 2);
            if (rc == MPG123_NEW_FORMAT || (rc == MPG123_OK && done > 0))
                continue;
            break; // needs more data, or the data is damaged: go on with the next frame
        }
        return true;
    }
    return false;
}

size_t StreamSound::Read(int16_t* out, size_t count) {
    size_t written = 0;
    int idle = 0;
    while (written < count) {
        if (pendingAt_ == pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
            if (!FeedNextFrame())
                break;
            // A frame may bring no samples yet (the decoder waits for a whole MP3 frame); a
            // movie whose data never decodes gives up after a round.
            if (pending_.empty() && ++idle > int(movie_.FrameCount()))
                break;
            continue;
        }
        const size_t n = std::min(count - written, pending_.size() - pendingAt_);
        std::memcpy(out + written, pending_.data() + pendingAt_, n * sizeof(int16_t));
        written += n;
        pendingAt_ += n;
        idle = 0;
    }
    return written;
}

EventSound::EventSound(const SwfMovie& movie, uint16_t sound, uint16_t loops)
    : movie_(movie), sound_(movie.EventSound(sound)), loops_(std::max<uint16_t>(loops, 1)),
      mh_(NewDecoder(sound_.rate, sound_.stereo)) {
    StartAt(0);
}

EventSound::~EventSound() {
    mpg123_delete(mh_);
}

void EventSound::StartAt(size_t) {
    mpg123_close(mh_);
    mpg123_open_feed(mh_);
    fed_ = 0;
    gave_ = false;
    ended_ = false;
}

size_t EventSound::Read(int16_t* out, size_t count) {
    size_t written = 0;
    while (written < count && !ended_) {
        size_t done = 0;
        const int rc = mpg123_read(mh_, reinterpret_cast<unsigned char*>(out + written),
                                   (count - written) * sizeof(int16_t), &done);
        written += done / sizeof(int16_t);
        gave_ = gave_ || done > 0;
        if ((rc == MPG123_OK && done > 0) || rc == MPG123_NEW_FORMAT)
            continue;
        // The decoder wants more (or the data is damaged): the next round, if there is one and
        // the last one gave anything at all.
        if (fed_ >= loops_ || (fed_ > 0 && !gave_)) {
            ended_ = true;
            break;
        }
        const auto data = movie_.Bytes(sound_.offset, sound_.length);
        mpg123_feed(mh_, data.data(), data.size());
        ++fed_;
        gave_ = false;
    }
    return written;
}

} // namespace vm
