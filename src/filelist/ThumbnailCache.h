#pragma once
// Small pictures of the listed images, decoded off the user-interface thread.
//
// The view says which files it wants, most wanted first (the rows in view, then those about
// to come into view); a few worker threads decode them at a reduced size (the JPEG decoder
// scales while it decodes), turned upright by the EXIF orientation. Finished pictures wait in
// a cache bounded by memory; a wish list that is replaced drops the files no longer wanted.

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <deque>

namespace vm {

// Decodes one image to fit within box, aspect kept, upright; a null image when the file
// cannot be read as a picture or is no regular file (a FIFO, a socket, a device).
QImage DecodeThumbnail(const QString& path, const QSize& box);

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // At most costLimitBytes of pictures are kept; workers decode at most threads at once.
    explicit ThumbnailCache(QObject* parent = nullptr, qint64 costLimitBytes = 48 << 20,
                            int threads = 2);
    ~ThumbnailCache() override;

    // The box every picture fits in. Changing it forgets every picture.
    void setBox(const QSize& box);
    QSize box() const {
        QMutexLocker lock(&mutex_);
        return box_;
    }

    enum class State { Missing, Ready, Unreadable };
    // The picture of a file, if it is ready (state Ready). Asks for nothing.
    State lookup(const QString& path, QPixmap* picture = nullptr) const;

    // Replaces the wish list: these files, in this order, are decoded next unless already
    // cached. Files of an earlier wish list that are not named again are dropped.
    void want(const QStringList& paths);

    // Forgets every picture and every wish, waiting for decodes in hand.
    void clear();
    // The same without waiting: decodes in hand finish and are thrown away.
    void forget();

    // For measuring: pictures kept and their bytes, decodes waiting and running.
    int cachedCount() const { return cache_.count(); }
    qint64 cachedBytes() const { return cache_.totalCost(); }
    int pendingCount() const;
    bool idle() const;

signals:
    // A picture (or its failure) is ready for this file.
    void ready(const QString& path);

private:
    struct Entry {
        QPixmap picture; // null: unreadable
    };
    void startWorkers();
    void workLoop();
    void deliver(const QString& path, const QImage& image, quint64 generation);

    QCache<QString, Entry> cache_;
    QThreadPool pool_;
    int threads_;

    mutable QMutex mutex_; // guards the fields below
    QSize box_{48, 32};
    std::deque<QString> queue_;
    QStringList inHand_;
    int running_ = 0;
    quint64 generation_ = 0;
};

} // namespace vm
