#pragma once
// The one-column list view of the file list: "JPG File(s)", resizable beyond the view.
// It takes dropped files and folders, removes the selected row by double-click or Delete
// (unless the window is busy) and reorders rows by dragging one with the mouse. Rows are
// numbered from 0, as in the model.

#include "BackgroundSort.h"
#include "ListContextMenu.h"
#include "ListSorting.h"
#include "ThumbnailScheduler.h"
#include "platform/Desktop.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;

namespace vm {

class FileListModel;
class ThumbnailCache;
class ThumbnailDelegate;

class FileListView : public QTreeView {
    Q_OBJECT
public:
    // The desktop tells whether the window is busy and shows the pointer; a dropped folder's
    // walk yields through it, and the menu's shell opens go to it.
    explicit FileListView(Desktop& desktop, QWidget* parent = nullptr);

    FileListModel* fileList() const;

    // Width of the one column in twips (1/1440 inch) at the given logical dpi.
    void setColumnWidthTwips(int twips, double logicalDpi);

    std::optional<int> selectedRow() const;
    void selectRow(int row);
    // The row under a point of the viewport, if the user can see one there.
    std::optional<int> rowAt(const QPoint& pointInViewport) const;

    // Double-click on a row and the Delete key: removes the selected row, unless busy.
    void removeSelectedRow();
    // Reordering with the mouse. A press on a row takes up the selected row and shows the
    // drag pointer; each move with the button held takes it to the row under the pointer (a
    // move also puts back the default pointer unless the wait pointer shows); the release
    // ends the drag.
    void startRowDrag(const QPoint& pointInViewport);
    void dragRowTo(const QPoint& pointInViewport);
    void endRowDrag();
    // Whether a drag may be dropped: only one that carries local files or folders.
    bool acceptsDrop(const QMimeData* data) const;
    // Adds the dropped files and folders to the list, in the order of the drag's data; what
    // the folder walks could not list is told after the drop.
    void addDroppedFiles(const QMimeData* data);

    // Row dragging state, for tests.
    std::optional<int> draggedRow() const;
    bool buttonIsDown() const { return buttonIsDown_; }

    // While a row is dragged with the pointer held within one row height of the list's top
    // or bottom edge, the list scrolls one row that way every AutoScrollInterval
    // milliseconds, and the dragged row goes along to the row then under the pointer.
    static constexpr int AutoScrollInterval = 80;
    // -1 while scrolling up, 1 while scrolling down, 0 otherwise.
    int autoScrollDirection() const { return autoScroll_.isActive() ? scrollDirection_ : 0; }
    // Thumbnails before the paths (off: the list looks as it always did).
    void setThumbnailsShown(bool shown);
    bool thumbnailsShown() const;
    ThumbnailCache* thumbnails() const { return thumbnails_; }
    // Asks for the pictures of the rows in view and a page either side, now.
    void wantVisibleThumbnails();

    // The list's context menu, for a row (the one under the pointer or the selected one) or
    // for none. Items that change rows do nothing while the window is busy.
    std::unique_ptr<QMenu> contextMenuFor(std::optional<int> row);
    using RowOrderKind = vm::RowOrderKind;
    // Puts the rows in that order, unless busy. By name and by date the order is worked out
    // in the background (each file looked at, dates read): the list shows the busy pointer
    // meanwhile and takes its new order when it is ready (worked out again for the rows as
    // they are then, if the rows have changed in between; after the end of a run that started
    // in between). A later order replaces it.
    void sortRows(RowOrderKind kind);
    bool sorting() const { return sort_.running(); }
    bool sortingByDate() const { return sort_.runningByDate(); }
    // Shell opens of a row's folder and of its image.
    void openContainingFolder(int row);
    void openImage(int row);
    // Asks the window to drop the rows that are not JPEG images, unless busy.
    void requestRemoveNonJpeg();
    // Asks the window for the slideshow preview, starting at the row (or the first).
    void requestPreview(std::optional<int> row);

signals:
    void thumbnailsShownChanged(bool shown);
    void removeNonJpegRequested();
    void previewRequested(int row);

protected:
    bool event(QEvent* event) override;
    // With the keyboard focus the list draws a ring inside its edge, so the focus shows also
    // when the list is empty or no row is current.
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool isBusy() const;
    // Takes up the selected row for dragging, with the drag pointer.
    void takeUpSelectedRow();
    // Moves the dragged row to the row under the point, if any.
    void moveDraggedRowUnder(const QPoint& pointInViewport);
    // -1, 1 or 0: whether the point lies near the top or bottom edge of the rows' area.
    int edgeNear(const QPoint& pointInViewport) const;
    void autoScrollStep();
    void stopAutoScroll();

    Desktop& desktop_;
    // The dragged row follows its row when others are removed, and becomes invalid when
    // the row itself is removed, so a later drag step writes nothing.
    QPersistentModelIndex draggedRow_;
    QPersistentModelIndex rowUnderPointer_;
    bool buttonIsDown_ = false;
    QTimer autoScroll_;
    int scrollDirection_ = 0;
    QPoint dragPoint_;

    BackgroundSort sort_;
    ListContextMenu menu_;
    ThumbnailCache* thumbnails_ = nullptr;
    ThumbnailDelegate* delegate_ = nullptr;
    std::unique_ptr<ThumbnailScheduler> thumbnailScheduler_;
};

} // namespace vm
