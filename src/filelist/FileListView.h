#pragma once
// The one-column list view of the file list: "JPG File(s)", resizable beyond the view.
// It takes dropped files and folders, removes the selected row by double-click or Delete
// (unless the window is busy) and reorders rows by dragging one with the mouse.

#include "platform/Desktop.h"

#include <QPersistentModelIndex>
#include <QPoint>
#include <QStringList>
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
    explicit FileListView(QWidget* parent = nullptr);

    // The desktop whose pointer tells whether the window is busy, and through which a
    // dropped folder's walk yields.
    void setDesktop(Desktop* desktop) { desktop_ = desktop; }
    Desktop* desktop() const { return desktop_; }

    FileListModel* fileList() const;

    // Width of the one column in twips (1/1440 inch).
    void setColumnWidthTwips(int twips);
    int columnWidthTwips() const;

    std::optional<int> SelectedRow() const;
    void SelectRow(int index);
    std::optional<int> RowAtPoint(const QPoint& pointInViewport) const;
    void ScrollRowIntoView(int index);

    // The list's handlers.
    void ListView1_DblClick();
    void ListView1_KeyDown(int key);
    void ListView1_ItemClick(int row);
    void ListView1_MouseDown();
    void ListView1_MouseMove(const QPoint& pointInViewport);
    void ListView1_MouseUp();
    // Whether a drag may be dropped: only one that carries local files or folders.
    bool ListView1_OLEDragOver(const QMimeData* data) const;
    void ListView1_OLEDragDrop(const QMimeData* data);

    // The local paths a drag carries, in the order of its data.
    static QStringList DroppedPaths(const QMimeData* data);

    // Row dragging state, for tests.
    std::optional<int> DraggedRow() const;
    bool ButtonIsDown() const { return buttonIsDown_; }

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
    enum class RowOrderKind { Name, DateTaken, Reverse };
    // Puts the rows in that order, unless busy.
    void sortRows(RowOrderKind kind);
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
    void removeSelectedRow();
    // Moves the dragged row to the row under the point, if any.
    void dragTo(const QPoint& pointInViewport);
    // -1, 1 or 0: whether the point lies near the top or bottom edge of the rows' area.
    int edgeNear(const QPoint& pointInViewport) const;
    void autoScrollStep();
    void stopAutoScroll();

    Desktop* desktop_ = nullptr;
    // The dragged row follows its row when others are removed, and becomes invalid when
    // the row itself is removed, so a later drag step writes nothing.
    QPersistentModelIndex draggedRow_;
    QPersistentModelIndex rowUnderPointer_;
    bool buttonIsDown_ = false;
    QTimer autoScroll_;
    int scrollDirection_ = 0;
    QPoint dragPoint_;

    void scheduleThumbnails();
    ThumbnailCache* thumbnails_ = nullptr;
    ThumbnailDelegate* delegate_ = nullptr;
    QTimer thumbnailTimer_;
};

} // namespace vm
