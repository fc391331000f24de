#pragma once
// Sort by Name and Sort by Date Taken: the new order is worked out in the background (every
// row's file looked at, and for dates read), so that the window goes on answering while a
// long list is sorted.

#include "ListSorting.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QObject>
#include <QStringList>
#include <functional>

namespace vm {

class BackgroundSort : public QObject {
    Q_OBJECT
public:
    // The rows of the view's file list are put in order; busy tells whether a run reads them
    // by their places just now.
    BackgroundSort(QAbstractItemView& view, std::function<bool()> busy);

    // Works out the order by name or by date taken, replacing any still being worked out. The
    // rows show the busy pointer meanwhile and take their new order when it is ready (worked
    // out again for the rows as they are then, if the rows have changed in between; after the
    // end of a run that started in between).
    void start(RowOrderKind kind);
    // Gives up the order being worked out, if any.
    void stop();
    bool running() const { return job_ != 0; }
    bool runningByDate() const { return running() && kind_ == RowOrderKind::DateTaken; }

private:
    void land(quint64 job, RowOrderKind kind, const QStringList& rows, const RowOrder& order);

    QAbstractItemView& view_;
    std::function<bool()> busy_;
    quint64 job_ = 0; // the sort in the background, if any
    quint64 lastJob_ = 0;
    RowOrderKind kind_ = RowOrderKind::Name;
    QCursor cursorBefore_;
};

} // namespace vm
