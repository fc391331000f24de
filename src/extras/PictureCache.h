#pragma once
// The movie's pictures decoded at the size they are shown: TurboJPEG decodes at the smallest of
// its scales that is not smaller than that size, then smooth scaling takes it the rest of the
// way. A worker thread decodes the pictures asked for ahead; at most a few stay decoded, however
// long the movie.

#include "SwfMovie.h"

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vm {

class PictureCache {
public:
    struct Key {
        uint16_t picture = 0;
        QSize size;
        bool operator==(const Key&) const = default;
    };

    // `keep`: how many decoded pictures stay (besides those asked for at the moment).
    PictureCache(const SwfMovie& movie, int keep);
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture at that size, decoded now on this thread if the worker has not done it yet
    // (or waited for, when the worker is at it).
    QImage Get(const Key& key);
    // The pictures to decode ahead, in order (earlier requests not yet begun are dropped).
    void Ahead(const std::vector<Key>& keys);

    // Figures for the benchmarks: pictures decoded by the worker, and by the window's thread
    // because they were not ready in time.
    int DecodedAhead() const { return decodedAhead_; }
    int DecodedLate() const { return decodedLate_; }
    size_t Held() const;

private:
    void Work();
    QImage Decode(const Key& key) const;
    void Insert(const Key& key, const QImage& image); // the lock held
    const QImage* Find(const Key& key);               // the lock held

    const SwfMovie& movie_;
    const size_t keep_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::list<std::pair<Key, QImage>> held_; // most recently used first
    std::deque<Key> wanted_;
    std::vector<Key> pinned_; // asked for ahead: not evicted before they are used
    std::optional<Key> busy_; // being decoded by the worker
    bool stop_ = false;
    int decodedAhead_ = 0, decodedLate_ = 0;
    std::thread worker_;
};

} // namespace vm
