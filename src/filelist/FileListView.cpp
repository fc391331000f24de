#include "FileListView.h"
#include "FileListModel.h"

#include <QHeaderView>

namespace vm {

FileListView::FileListView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

FileListModel* FileListView::fileList() const {
    return qobject_cast<FileListModel*>(model());
}

std::optional<int> FileListView::SelectedRow() const {
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !selectionModel() || !selectionModel()->isSelected(i))
        return std::nullopt;
    return i.row() + 1;
}

void FileListView::SelectRow(int index) {
    const QModelIndex i = model()->index(index - 1, 0);
    if (i.isValid())
        setCurrentIndex(i);
}

std::optional<int> FileListView::RowAtPoint(const QPoint& p) const {
    const QModelIndex i = indexAt(p);
    if (!i.isValid())
        return std::nullopt;
    return i.row() + 1;
}

void FileListView::ScrollRowIntoView(int index) {
    const QModelIndex i = model()->index(index - 1, 0);
    if (i.isValid())
        scrollTo(i, QAbstractItemView::EnsureVisible);
}

} // namespace vm
