#include "ListContextMenu.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "ListSorting.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>

namespace vm {

std::unique_ptr<QMenu> FileListView::contextMenuFor(std::optional<int> row) {
    auto menu = std::make_unique<QMenu>(this);
    auto add = [&](const char* text, auto&& slot) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QAction* thumbs = menu->addAction(QString::fromUtf8(listmenu::ShowThumbnails));
    thumbs->setCheckable(true);
    thumbs->setChecked(thumbnailsShown());
    connect(thumbs, &QAction::toggled, this, [this](bool on) { setThumbnailsShown(on); });
    menu->addSeparator();

    const bool hasRows = fileList() && fileList()->rowCount() > 0;
    add(listmenu::SortByName, [this] { sortRows(RowOrderKind::Name); })->setEnabled(hasRows);
    add(listmenu::SortByDateTaken, [this] {
        sortRows(RowOrderKind::DateTaken);
    })->setEnabled(hasRows);
    add(listmenu::ReverseOrder, [this] { sortRows(RowOrderKind::Reverse); })->setEnabled(hasRows);
    add(listmenu::RemoveNonJpeg, [this] { requestRemoveNonJpeg(); })->setEnabled(hasRows);
    menu->addSeparator();

    const bool onRow = row && fileList() && *row >= 0 && *row < fileList()->rowCount();
    const int r = onRow ? *row : -1;
    add(listmenu::OpenContainingFolder, [this, r] { openContainingFolder(r); })->setEnabled(onRow);
    add(listmenu::OpenImage, [this, r] { openImage(r); })->setEnabled(onRow);
    menu->addSeparator();
    QAction* preview = add(listmenu::PreviewSlideshow, [this, row] { requestPreview(row); });
    preview->setEnabled(hasRows);
    preview->setShortcut(QKeySequence(Qt::Key_Space));
    preview->setShortcutContext(Qt::WidgetShortcut); // shown as a hint; the list takes the key
    return menu;
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
    std::optional<int> row;
    QPoint at;
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = rowAt(event->pos());
        at = event->globalPos();
    } else {
        // From the keyboard: the selected row, the menu at its lower left corner.
        row = selectedRow();
        const QModelIndex i = row ? model()->index(*row, 0) : QModelIndex();
        const QRect r = i.isValid() ? visualRect(i) : QRect();
        const QPoint local = r.isValid() && viewport()->rect().intersects(r)
                                 ? QPoint(r.left() + 8, r.bottom())
                                 : QPoint(8, 8);
        at = viewport()->mapToGlobal(local);
    }
    event->accept();
    const std::unique_ptr<QMenu> menu = contextMenuFor(row);
    menu->exec(at);
}

void FileListView::sortRows(RowOrderKind kind) {
    FileListModel* list = fileList();
    if (!list || isBusy() || list->rowCount() < 2)
        return;
    if (kind != RowOrderKind::Reverse) {
        sortInBackground(kind); // replaces any sort still being worked out
        return;
    }
    endBackgroundSort(); // the newer order wins
    list->reorder(ReversedOrder(list->rowCount()));
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void FileListView::openContainingFolder(int row) {
    FileListModel* list = fileList();
    if (!list || row < 0 || row >= list->rowCount())
        return;
    desktop_.shellOpen(QFileInfo(list->pathAt(row)).absolutePath());
}

void FileListView::openImage(int row) {
    FileListModel* list = fileList();
    if (!list || row < 0 || row >= list->rowCount())
        return;
    desktop_.shellOpen(QFileInfo(list->pathAt(row)).absoluteFilePath());
}

void FileListView::requestRemoveNonJpeg() {
    FileListModel* list = fileList();
    if (!list || isBusy() || list->rowCount() == 0)
        return;
    emit removeNonJpegRequested();
}

void FileListView::requestPreview(std::optional<int> row) {
    FileListModel* list = fileList();
    if (!list || list->rowCount() == 0)
        return;
    const int start = row && *row >= 0 && *row < list->rowCount() ? *row : 0;
    emit previewRequested(start);
}

} // namespace vm
