#pragma once
// When the list asks for its rows' pictures, and which: a moment after the list scrolls or
// draws a row whose picture is missing, the rows in view first, then a page either side.

#include <QAbstractItemView>
#include <QObject>
#include <QTimer>

namespace vm {

class ThumbnailCache;
class ThumbnailDelegate;

class ThumbnailScheduler : public QObject {
    Q_OBJECT
public:
    // The view's rows are drawn by the delegate, with the pictures of the cache.
    ThumbnailScheduler(QAbstractItemView& view, ThumbnailDelegate& delegate, ThumbnailCache& cache);

    // Turns the thumbnails on or off; off, the pictures are read afresh when shown again.
    void setShown(bool shown);
    bool shown() const;
    // Asks for the pictures of the rows in view and a page either side, now.
    void wantVisible();

private:
    // Asks for them a moment from now, while the thumbnails are shown.
    void schedule();

    QAbstractItemView& view_;
    ThumbnailDelegate& delegate_;
    ThumbnailCache& cache_;
    QTimer timer_;
};

} // namespace vm
