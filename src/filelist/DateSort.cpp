// Sort by Date Taken: every row's file is read for its date, in the background, so that the
// window goes on answering while a long list is read.
#include "FileListModel.h"
#include "FileListView.h"
#include "ListSorting.h"
#include "platform/Background.h"

namespace vm {

void FileListView::sortByDateTaken() {
    FileListModel* list = fileList();
    if (!list || list->rowCount() < 2) {
        endDateSort();
        return;
    }
    if (dateSortJob_ == 0) {
        // Over the rows, where the list keeps a pointer of its own.
        cursorBeforeSort_ = viewport()->cursor();
        viewport()->setCursor(Qt::BusyCursor);
    }
    const quint64 job = dateSortJob_ = ++lastDateSortJob_;
    const QStringList rows = list->paths();
    RunInBackground(
        this, [rows] { return OrderByDateTaken(rows); },
        [this, job, rows](const RowOrder& order) {
            if (job != dateSortJob_)
                return; // given up, or another order has taken its place
            FileListModel* now = fileList();
            if (now && now->paths() != rows) {
                sortByDateTaken(); // the rows changed meanwhile: the rows as they are now
                return;
            }
            endDateSort();
            if (now)
                now->reorder(order);
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        });
}

void FileListView::endDateSort() {
    if (dateSortJob_ == 0)
        return;
    dateSortJob_ = 0;
    viewport()->setCursor(cursorBeforeSort_);
}

} // namespace vm
