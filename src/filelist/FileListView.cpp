#include "FileListView.h"
#include "FileListModel.h"
#include "FolderAdd.h"
#include "ListEditing.h"
#include "ThumbnailCache.h"
#include "ThumbnailDelegate.h"
#include "platform/AppInfo.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// The local paths a drag carries, in the order of its data.
QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

// The file of a listed row; none for a row that is not listed.
std::optional<QFileInfo> FileOfRow(const FileListModel* list, int row) {
    if (!list || row < 0 || row >= list->rowCount())
        return std::nullopt;
    return QFileInfo(list->pathAt(row));
}

} // namespace

FileListView::FileListView(Desktop& desktop, QWidget* parent)
    : QTreeView(parent), desktop_(desktop), sort_(*this, [this] { return isBusy(); }),
      menu_({[this](bool shown) { setThumbnailsShown(shown); },
             [this] { sortRows(RowOrderKind::Name); },
             [this] { sortRows(RowOrderKind::DateTaken); },
             [this] { sortRows(RowOrderKind::Reverse); }, [this] { requestRemoveNonJpeg(); },
             [this](int row) { openContainingFolder(row); }, [this](int row) { openImage(row); },
             [this](std::optional<int> row) { requestPreview(row); }}) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);

    QFont font(QStringLiteral("Arial"), 9);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    setFont(font);
    setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                              "line to right and out of window to reveal full names."));

    // Rows are never dragged out as data; dropped file lists are taken.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setAutoScroll(false);
    viewport()->setCursor(Qt::ArrowCursor);
    // Every move over the list counts, with or without a button (the pointer rule).
    viewport()->setMouseTracking(true);
    autoScroll_.setInterval(AutoScrollInterval);
    connect(&autoScroll_, &QTimer::timeout, this, &FileListView::autoScrollStep);

    // Rows are drawn by a delegate that adds thumbnails when asked and is otherwise plain.
    thumbnails_ = new ThumbnailCache(this);
    delegate_ = new ThumbnailDelegate(thumbnails_, this);
    setItemDelegate(delegate_);
    thumbnailScheduler_ = std::make_unique<ThumbnailScheduler>(*this, *delegate_, *thumbnails_);
    connect(thumbnails_, &ThumbnailCache::ready, viewport(), qOverload<>(&QWidget::update));
}

FileListModel* FileListView::fileList() const {
    return qobject_cast<FileListModel*>(model());
}

void FileListView::setColumnWidthTwips(int twips, double logicalDpi) {
    setColumnWidth(0, TwipsToPixels(twips, logicalDpi));
}

std::optional<int> FileListView::selectedRow() const {
    const QModelIndex i = currentIndex();
    if (!i.isValid() || !selectionModel() || !selectionModel()->isSelected(i))
        return std::nullopt;
    return i.row();
}

void FileListView::selectRow(int row) {
    const QModelIndex i = model()->index(row, 0);
    if (i.isValid())
        setCurrentIndex(i);
}

std::optional<int> FileListView::rowAt(const QPoint& p) const {
    // Only a row the user can see is under the pointer: above, below or beside the list
    // (the header, the scroll bar, another control) there is none, also when rows are
    // scrolled out of view on that side.
    if (!viewport()->rect().contains(p))
        return std::nullopt;
    const QModelIndex i = indexAt(p);
    if (!i.isValid())
        return std::nullopt;
    return i.row();
}

std::optional<int> FileListView::draggedRow() const {
    if (!draggedRow_.isValid())
        return std::nullopt;
    return draggedRow_.row();
}

bool FileListView::isBusy() const {
    return IsBusy(desktop_);
}

void FileListView::removeSelectedRow() {
    FileListModel* list = fileList();
    if (!list || isBusy() || list->rowCount() == 0)
        return;
    if (const auto row = selectedRow())
        list->removeAt(*row);
}

void FileListView::startRowDrag(const QPoint& pointInViewport) {
    buttonIsDown_ = true;
    if (rowAt(pointInViewport))
        takeUpSelectedRow();
    else
        draggedRow_ = QModelIndex(); // a press beside the rows drags nothing
}

void FileListView::takeUpSelectedRow() {
    // The drag pointer is read afresh on every row click; without the file the arrow stays.
    const QPixmap image(InApplicationFolder(QStringLiteral("drag.ico")));
    viewport()->setCursor(image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(image));
    setDragEnabled(false);
    const auto selected = selectedRow();
    draggedRow_ = selected ? model()->index(*selected, 0) : QModelIndex();
}

void FileListView::endRowDrag() {
    buttonIsDown_ = false;
    stopAutoScroll();
    viewport()->setCursor(Qt::ArrowCursor);
}

void FileListView::dragRowTo(const QPoint& pointInViewport) {
    if (desktop_.pointer() != Pointer::Wait)
        desktop_.setPointer(Pointer::Default);
    if (!buttonIsDown_ || !fileList()) {
        stopAutoScroll();
        return;
    }
    moveDraggedRowUnder(pointInViewport);
    dragPoint_ = pointInViewport;
    scrollDirection_ = draggedRow_.isValid() ? edgeNear(pointInViewport) : 0;
    if (scrollDirection_ == 0) {
        stopAutoScroll();
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start();
        autoScrollStep(); // the first row at once, the next ones while the pointer stays
    }
}

void FileListView::moveDraggedRowUnder(const QPoint& pointInViewport) {
    FileListModel* list = fileList();
    const auto under = rowAt(pointInViewport);
    rowUnderPointer_ = under ? model()->index(*under, 0) : QModelIndex();
    // While a conversion reads the rows in order, a moved row could be read twice and
    // another not at all: rows stay where they are until the window is no longer busy.
    if (list && !isBusy() && rowUnderPointer_.isValid() && draggedRow_.isValid()) {
        const int target = rowUnderPointer_.row();
        const int dragged = draggedRow_.row();
        // By position: the dragged row lands where the pointer is and the rows between
        // shift by one, whatever the texts (a repeated path moves like any other).
        if (target != dragged) {
            list->moveRow(dragged, target);
            selectRow(target);
            draggedRow_ = model()->index(target, 0);
        }
    }
    rowUnderPointer_ = QModelIndex();
}

int FileListView::edgeNear(const QPoint& p) const {
    const QRect area = viewport()->rect();
    if (!area.contains(p) || model()->rowCount() == 0)
        return 0;
    const int margin = std::max(sizeHintForRow(0), 1);
    if (p.y() < area.top() + margin)
        return -1;
    if (p.y() > area.bottom() - margin)
        return 1;
    return 0;
}

void FileListView::autoScrollStep() {
    // A box that opened while the button was held takes the mouse: the drag waits.
    if (!buttonIsDown_ || !draggedRow_.isValid() || scrollDirection_ == 0 ||
        QApplication::activeModalWidget()) {
        stopAutoScroll();
        return;
    }
    verticalScrollBar()->triggerAction(scrollDirection_ < 0 ? QAbstractSlider::SliderSingleStepSub
                                                            : QAbstractSlider::SliderSingleStepAdd);
    moveDraggedRowUnder(dragPoint_);
}

void FileListView::stopAutoScroll() {
    autoScroll_.stop();
    scrollDirection_ = 0;
}

bool FileListView::acceptsDrop(const QMimeData* data) const {
    return !DroppedPaths(data).isEmpty();
}

void FileListView::addDroppedFiles(const QMimeData* data) {
    FileListModel* list = fileList();
    if (!list)
        return;
    const UnlistedNames unlisted = AddDroppedPaths(*list, desktop_, DroppedPaths(data));
    // Told once the drop is over: a box must not hold up the program the files came from,
    // which waits for the drop to end.
    if (unlisted.any())
        QTimer::singleShot(0, this, [this, unlisted] {
            try {
                TellUnlistedNames(desktop_, unlisted);
            } catch (...) {
            }
        });
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    startRowDrag(event->position().toPoint());
}

void FileListView::mouseMoveEvent(QMouseEvent* event) {
    // A release that never reached the list (a box opened while the button was held) ends
    // the drag here: a move without a button never moves a row.
    if (buttonIsDown_ && event->buttons() == Qt::NoButton)
        endRowDrag();
    dragRowTo(event->position().toPoint());
    if (event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
}

void FileListView::mouseReleaseEvent(QMouseEvent* event) {
    QTreeView::mouseReleaseEvent(event);
    endRowDrag();
}

void FileListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    // Only a double-click on a row removes; one beside the rows leaves the selection alone.
    if (rowAt(event->position().toPoint()))
        removeSelectedRow();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        removeSelectedRow();
        event->accept();
        return;
    }
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        requestPreview(selectedRow());
        event->accept();
        return;
    }
    // The keys that move the selection (arrows, Page Up and Down, Home, End, typing a
    // name) take the list along, so the selected row stays in view. The view's own
    // following of the current row is off, so that a dragged row scrolls the list only at
    // its edges. Only up and down: a list scrolled sideways to read the ends of long paths
    // stays there.
    const QPersistentModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before) {
        const int across = horizontalScrollBar()->value();
        scrollTo(currentIndex());
        horizontalScrollBar()->setValue(across);
    }
}

void FileListView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // Scrolling moves what is on screen and paints only the strip that comes into view, so
    // the focus ring would move along with the rows and leave its lines across them: the
    // whole view is drawn again, ring included.
    if (hasFocus())
        viewport()->update();
}

bool FileListView::event(QEvent* event) {
    // A drag over the column title reaches the list itself rather than its rows; it is
    // taken the same way, so a drop anywhere on the list counts.
    switch (event->type()) {
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        return QTreeView::event(event);
    }
}

void FileListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(viewport());
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight));
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void FileListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void FileListView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    addDroppedFiles(event->mimeData());
    event->acceptProposedAction();
}

void FileListView::setThumbnailsShown(bool shown) {
    if (shown == thumbnailsShown())
        return;
    thumbnailScheduler_->setShown(shown);
    // Rows change height: the view measures them again, keeping the current row in view.
    doItemsLayout();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    viewport()->update();
    emit thumbnailsShownChanged(shown);
}

bool FileListView::thumbnailsShown() const {
    return thumbnailScheduler_->shown();
}

void FileListView::wantVisibleThumbnails() {
    thumbnailScheduler_->wantVisible();
}

std::unique_ptr<QMenu> FileListView::contextMenuFor(std::optional<int> row) {
    FileListModel* list = fileList();
    return menu_.menuFor(this, row, list ? list->rowCount() : 0, thumbnailsShown());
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
        sort_.start(kind); // replaces any sort still being worked out
        return;
    }
    sort_.stop(); // the newer order wins
    list->reorder(ReversedOrder(list->rowCount()));
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void FileListView::openContainingFolder(int row) {
    if (const auto file = FileOfRow(fileList(), row))
        desktop_.shellOpen(file->absolutePath());
}

void FileListView::openImage(int row) {
    if (const auto file = FileOfRow(fileList(), row))
        desktop_.shellOpen(file->absoluteFilePath());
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
