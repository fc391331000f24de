/*
 * Turns scrolling and missing pictures into wish lists for the cache. Both events call schedule,
 * which starts a 30 ms single-shot timer only when none is running, so a burst of triggers ends in
 * one wantVisible.
 */
#include "ThumbnailScheduler.h"
#include "FileListModel.h"
#include "ThumbnailCache.h"
#include "ThumbnailDelegate.h"

#include <QScrollBar>
#include <algorithm>

namespace vm {

ThumbnailScheduler::ThumbnailScheduler(QAbstractItemView& view, ThumbnailDelegate& delegate,
                                       ThumbnailCache& cache)
    : view_(view), delegate_(delegate), cache_(cache) {
    timer_.setSingleShot(true);
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, &ThumbnailScheduler::wantVisible);
    connect(view_.verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ThumbnailScheduler::schedule);
}

void ThumbnailScheduler::setShown(bool shown) {
    delegate_.setThumbnailsShown(shown);
    if (shown) {
        // The cache's box follows the view's font, matching the box the delegate draws in.
        cache_.setBox(ThumbnailDelegate::boxFor(view_.fontMetrics()));
        delegate_.setOnMissing([this] { schedule(); });
    } else {
        delegate_.setOnMissing({});
        // Pictures are dropped without waiting for decodes in hand.
        cache_.forget();
    }
}

bool ThumbnailScheduler::shown() const {
    return delegate_.thumbnailsShown();
}

void ThumbnailScheduler::schedule() {
    if (shown() && !timer_.isActive())
        timer_.start();
}

void ThumbnailScheduler::wantVisible() {
    auto* list = qobject_cast<FileListModel*>(view_.model());
    if (!list || !shown() || list->rowCount() == 0) {
        // An empty wish list stops all queued decodes.
        cache_.want({});
        return;
    }
    const int n = list->rowCount();
    const QModelIndex top = view_.indexAt(QPoint(1, 1));
    const int first = top.isValid() ? top.row() : 0;
    const int rowHeight = std::max(view_.sizeHintForRow(first), 1);
    // Rows 36 pixels high in a 360-pixel viewport give page 11. With first row 20 of 100 rows,
    // rows 20-31 come first, then 32-42, then 19 down to 9.
    const int page = view_.viewport()->height() / rowHeight + 1;
    const int last = std::min(first + page, n - 1);
    // The rows in view first, then the next page down, then the page above.
    QStringList wanted;
    for (int r = first; r <= last; ++r)
        wanted << list->pathAt(r);
    for (int r = last + 1; r <= std::min(last + page, n - 1); ++r)
        wanted << list->pathAt(r);
    for (int r = first - 1; r >= std::max(first - page, 0); --r)
        wanted << list->pathAt(r);
    cache_.want(wanted);
}

} // namespace vm
