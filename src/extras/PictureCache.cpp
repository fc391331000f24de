#include "PictureCache.h"

#include <algorithm>
#include <turbojpeg.h>

namespace vm {

namespace {

// A JPEG image decoded to `size` (RGB32); a null image when the data cannot be decoded.
QImage DecodeJpegAtSize(std::span<const uint8_t> jpeg, QSize size) {
    if (size.isEmpty())
        return {};
    tjhandle tj = tjInitDecompress();
    if (!tj)
        return {};
    int w = 0, h = 0, sub = 0, space = 0;
    const auto* data = jpeg.data();
    const auto length = static_cast<unsigned long>(jpeg.size());
    QImage out;
    if (tjDecompressHeader3(tj, data, length, &w, &h, &sub, &space) == 0) {
        // The smallest scale that still gives at least the size shown (the full size when the
        // picture is shown larger).
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        int bw = w, bh = h;
        for (int i = 0; i < count; ++i) {
            const int sw = TJSCALED(w, factors[i]), sh = TJSCALED(h, factors[i]);
            if (sw >= size.width() && sh >= size.height() && sw <= w &&
                int64_t(sw) * sh < int64_t(bw) * bh) {
                bw = sw;
                bh = sh;
            }
        }
        QImage decoded(bw, bh, QImage::Format_RGB32);
        if (!decoded.isNull() && tjDecompress2(tj, data, length, decoded.bits(), bw,
                                               int(decoded.bytesPerLine()), bh, TJPF_BGRX, 0) == 0)
            out = decoded.size() == size
                      ? decoded
                      : decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        else if (!decoded.isNull() && tjGetErrorCode(tj) == TJERR_WARNING)
            out = decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    tjDestroy(tj);
    return out;
}

} // namespace

PictureCache::PictureCache(const SwfMovie& movie, int keep)
    : movie_(movie), keep_(size_t(std::max(1, keep))), worker_([this] { Work(); }) {}

PictureCache::~PictureCache() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

QImage PictureCache::Decode(const Key& key) const {
    return DecodeJpegAtSize(movie_.PictureData(key.picture), key.size);
}

const QImage* PictureCache::Find(const Key& key) {
    for (auto it = held_.begin(); it != held_.end(); ++it)
        if (it->first == key) {
            held_.splice(held_.begin(), held_, it);
            return &held_.front().second;
        }
    return nullptr;
}

void PictureCache::Insert(const Key& key, const QImage& image) {
    if (Find(key))
        return;
    held_.emplace_front(key, image);
    // Evict the least recently used that nobody waits for.
    while (held_.size() > keep_ + pinned_.size()) {
        auto victim = std::find_if(held_.rbegin(), held_.rend(), [&](const auto& h) {
            return std::find(pinned_.begin(), pinned_.end(), h.first) == pinned_.end();
        });
        if (victim == held_.rend())
            break;
        held_.erase(std::next(victim).base());
    }
}

QImage PictureCache::Get(const Key& key) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !(busy_ && *busy_ == key); });
    if (const QImage* found = Find(key))
        return *found;
    lock.unlock();
    QImage image = Decode(key);
    lock.lock();
    ++decodedLate_;
    Insert(key, image);
    return image;
}

void PictureCache::Ahead(const std::vector<Key>& keys) {
    {
        std::lock_guard lock(mutex_);
        pinned_ = keys;
        wanted_.assign(keys.begin(), keys.end());
    }
    wake_.notify_all();
}

size_t PictureCache::Held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

void PictureCache::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !wanted_.empty(); });
        if (stop_)
            return;
        const Key key = wanted_.front();
        wanted_.pop_front();
        if (Find(key))
            continue;
        busy_ = key;
        lock.unlock();
        QImage image = Decode(key);
        lock.lock();
        busy_.reset();
        ++decodedAhead_;
        Insert(key, image);
        done_.notify_all();
    }
}

} // namespace vm
