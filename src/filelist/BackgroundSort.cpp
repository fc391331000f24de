#include "BackgroundSort.h"
#include "FileListModel.h"
#include "platform/Background.h"

#include <QTimer>
#include <utility>

namespace vm {

BackgroundSort::BackgroundSort(QAbstractItemView& view, std::function<bool()> busy)
    : view_(view), busy_(std::move(busy)) {}

void BackgroundSort::start(RowOrderKind kind) {
    auto* list = qobject_cast<FileListModel*>(view_.model());
    if (!list || list->rowCount() < 2) {
        stop();
        return;
    }
    if (job_ == 0) {
        // Over the rows, where the list keeps a pointer of its own.
        cursorBefore_ = view_.viewport()->cursor();
        view_.viewport()->setCursor(Qt::BusyCursor);
    }
    const quint64 job = job_ = ++lastJob_;
    kind_ = kind;
    const QStringList rows = list->paths();
    RunInBackground(
        this,
        [rows, kind] {
            return kind == RowOrderKind::Name ? OrderByName(rows) : OrderByDateTaken(rows);
        },
        [this, job, kind, rows](const RowOrder& order) { land(job, kind, rows, order); });
}

void BackgroundSort::land(quint64 job, RowOrderKind kind, const QStringList& rows,
                          const RowOrder& order) {
    if (job != job_)
        return; // given up, or another order has taken its place
    if (busy_()) {
        // A run that started meanwhile reads the rows by their places: the order waits for
        // its end.
        QTimer::singleShot(100, this, [=, this] { land(job, kind, rows, order); });
        return;
    }
    auto* now = qobject_cast<FileListModel*>(view_.model());
    if (now && now->paths() != rows) {
        start(kind); // the rows changed meanwhile: the rows as they are now
        return;
    }
    stop();
    if (now)
        now->reorder(order);
    if (view_.currentIndex().isValid())
        view_.scrollTo(view_.currentIndex());
}

void BackgroundSort::stop() {
    if (job_ == 0)
        return;
    job_ = 0;
    view_.viewport()->setCursor(cursorBefore_);
}

} // namespace vm
