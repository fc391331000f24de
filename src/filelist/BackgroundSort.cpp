// Sort by Name and Sort by Date Taken: the new order is worked out in the background (every
// row's file looked at, and for dates read), so that the window goes on answering while a
// long list is sorted.
#include "FileListModel.h"
#include "FileListView.h"
#include "ListSorting.h"
#include "platform/Background.h"

#include <QTimer>

namespace vm {

void FileListView::sortInBackground(RowOrderKind kind) {
    FileListModel* list = fileList();
    if (!list || list->rowCount() < 2) {
        endBackgroundSort();
        return;
    }
    if (sortJob_ == 0) {
        // Over the rows, where the list keeps a pointer of its own.
        cursorBeforeSort_ = viewport()->cursor();
        viewport()->setCursor(Qt::BusyCursor);
    }
    const quint64 job = sortJob_ = ++lastSortJob_;
    sortKind_ = kind;
    const QStringList rows = list->paths();
    RunInBackground(
        this,
        [rows, kind] {
            return kind == RowOrderKind::Name ? OrderByName(rows) : OrderByDateTaken(rows);
        },
        [this, job, kind, rows](const RowOrder& order) { landSort(job, kind, rows, order); });
}

void FileListView::landSort(quint64 job, RowOrderKind kind, const QStringList& rows,
                            const RowOrder& order) {
    if (job != sortJob_)
        return; // given up, or another order has taken its place
    if (isBusy()) {
        // A run that started meanwhile reads the rows by their places: the order waits for
        // its end.
        QTimer::singleShot(100, this, [=, this] { landSort(job, kind, rows, order); });
        return;
    }
    FileListModel* now = fileList();
    if (now && now->paths() != rows) {
        sortInBackground(kind); // the rows changed meanwhile: the rows as they are now
        return;
    }
    endBackgroundSort();
    if (now)
        now->reorder(order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void FileListView::endBackgroundSort() {
    if (sortJob_ == 0)
        return;
    sortJob_ = 0;
    viewport()->setCursor(cursorBeforeSort_);
}

} // namespace vm
