/*
 * Decodes thumbnails on a small thread pool and keeps them in a cost-bounded cache owned by one
 * thread. want refills the queue and startWorkers launches loops. Each workLoop takes a path under
 * the mutex, decodes it outside the lock and posts deliver back to the owner's thread, which
 * stores the result and emits ready. A generation number, raised by clear, forget and the
 * destructor, marks results that deliver must throw away.
 */
#include "ThumbnailCache.h"

#include "fs/RegularFile.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QMutexLocker>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vm {

QImage DecodeThumbnail(const QString& path, const QSize& box) {
    RegularImageReader file(path); // a FIFO or a device reads as no picture, at once
    QImageReader& reader = file.reader();
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || box.isEmpty())
        return {};
    // The picture as it will stand: a quarter turn swaps its sides.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    QSize fitted = upright.scaled(box, Qt::KeepAspectRatio);
    // A 40x30 picture in a 48x32 box stays 40x30 rather than growing to 42x32.
    if (upright.width() <= fitted.width() && upright.height() <= fitted.height())
        fitted = upright; // never enlarged
    // A very thin picture can scale to zero on one side: 5000x1 into 48x32 gives 48x0, kept as
    // 48x1.
    fitted = fitted.expandedTo(QSize(1, 1));
    // The reader decodes at the scale nearest above the size asked for, then smooths.
    reader.setScaledSize(turned ? fitted.transposed() : fitted);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// Both limits are floored at 1, so zero or negative arguments still give one worker and a positive
// cost limit.
ThumbnailCache::ThumbnailCache(QObject* parent, qint64 costLimitBytes, int threads)
    : QObject(parent), threads_(std::max(threads, 1)) {
    cache_.setMaxCost(qsizetype(std::max<qint64>(costLimitBytes, 1)));
    pool_.setMaxThreadCount(threads_);
}

// Emptying the queue makes each worker stop after its current decode, and waiting for the pool
// keeps workLoop from touching members after they are destroyed.
ThumbnailCache::~ThumbnailCache() {
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
        ++generation_;
    }
    pool_.waitForDone();
}

void ThumbnailCache::setBox(const QSize& box) {
    if (box == box_)
        return;
    // clear waits for decodes in hand and discards them, so every later picture is decoded for the
    // new box.
    clear();
    QMutexLocker lock(&mutex_);
    box_ = box;
}

void ThumbnailCache::clear() {
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
        inHand_.clear();
        ++generation_;
    }
    pool_.waitForDone();
    cache_.clear();
}

void ThumbnailCache::forget() {
    {
        QMutexLocker lock(&mutex_);
        queue_.clear();
        inHand_.clear(); // their pictures will be thrown away: wanted again, read again
        ++generation_;
    }
    // Decodes still running deliver later under the old generation and are dropped there.
    cache_.clear();
}

// Missing covers a file never asked for, still queued or decoding, or evicted by the cost limit; a
// cached failure reports Unreadable, and want does not ask for it again while it stays cached.
ThumbnailCache::State ThumbnailCache::lookup(const QString& path, QPixmap* picture) const {
    const Entry* e = cache_.object(path);
    if (!e)
        return State::Missing;
    if (e->picture.isNull())
        return State::Unreadable;
    if (picture)
        *picture = e->picture;
    return State::Ready;
}

void ThumbnailCache::want(const QStringList& paths) {
    {
        QMutexLocker lock(&mutex_);
        // The old wish list is dropped whole; files already cached, being decoded or named twice
        // are skipped, and the given order is kept.
        queue_.clear();
        for (const QString& p : paths)
            if (!cache_.contains(p) && !inHand_.contains(p) &&
                std::find(queue_.begin(), queue_.end(), p) == queue_.end())
                queue_.push_back(p);
    }
    startWorkers();
}

int ThumbnailCache::pendingCount() const {
    QMutexLocker lock(&mutex_);
    // Files waiting, and files being decoded or decoded but not yet delivered.
    return int(queue_.size() + inHand_.size());
}

bool ThumbnailCache::idle() const {
    return pendingCount() == 0;
}

void ThumbnailCache::startWorkers() {
    QMutexLocker lock(&mutex_);
    // With two threads and five queued files, two loops start. A loop leaves only after finding
    // the queue empty under this same mutex, so a file queued later is taken by a running loop or
    // starts a new one.
    while (running_ < threads_ && running_ < int(queue_.size())) {
        ++running_;
        pool_.start([this] { workLoop(); });
    }
}

void ThumbnailCache::workLoop() {
    // Decoding gives way to the window's own thread whenever both want a processor.
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
    for (;;) {
        QString path;
        quint64 generation = 0;
        QSize box;
        {
            QMutexLocker lock(&mutex_);
            if (queue_.empty()) {
                --running_;
                return;
            }
            path = queue_.front();
            queue_.pop_front();
            inHand_.append(path);
            // The generation and box are copied under the lock so the decode can run without it.
            generation = generation_;
            box = box_;
        }
        const QImage image = DecodeThumbnail(path, box);
        QMetaObject::invokeMethod(
            this, [this, path, image, generation] { deliver(path, image, generation); },
            Qt::QueuedConnection);
    }
}

void ThumbnailCache::deliver(const QString& path, const QImage& image, quint64 generation) {
    {
        QMutexLocker lock(&mutex_);
        // A result from before clear, forget or destruction is dropped; its path was already taken
        // out of inHand_ there.
        if (generation != generation_)
            return;
        inHand_.removeOne(path);
    }
    auto* e = new Entry{image.isNull() ? QPixmap() : QPixmap::fromImage(image)};
    // A failed decode is cached too, as a null picture at a nominal cost of 64; a 48x32 picture
    // costs 48*32*4+64 = 6208.
    const qint64 bytes =
        e->picture.isNull() ? 64 : qint64(e->picture.width()) * e->picture.height() * 4 + 64;
    cache_.insert(path, e, qsizetype(bytes));
    emit ready(path);
}

} // namespace vm
