/*
 * Drives a shown FileListView over a FileListModel with mouse, key, wheel and drag-and-drop
 * events. It checks row reordering by dragging, auto-scroll at the viewport's edges, removals, the
 * busy count, the pointer shape and file drops. desktop_ records pointer changes, boxes and
 * messages, and the tests read these back. init builds a fresh model and view before each test and
 * resets desktop_ and the drag icon. The application folder is a temporary directory set once for
 * the whole run.
 */
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListEditing.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <memory>

using namespace vm;

using test::Touch;

namespace {

// `count` rows from the pattern, numbered from 1 (zero-padded to `width` digits).
QStringList Numbered(const QString& pattern, int count, int width = 0) {
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << pattern.arg(i, width, 10, QLatin1Char('0'));
    return rows;
}

} // namespace

class TestFileListView : public QObject {
    Q_OBJECT

    test::ScriptedDesktop desktop_;
    // Built from desktop_, which is declared above it and so is constructed first.
    BusyState busy_{desktop_};
    std::unique_ptr<FileListModel> list_;
    std::unique_ptr<FileListView> view_;
    QTemporaryDir appFolder_;

    // Row i holds rows[i] afterwards, whatever the list held before.
    void fill(const QStringList& rows) {
        list_->clear();
        for (const QString& r : rows)
            list_->append(r);
    }
    QWidget* viewport() const { return view_->viewport(); }
    // The centre of the row's rectangle in viewport coordinates; it is meaningful only for rows in
    // view.
    QPoint rowPoint(int row) const { return view_->visualRect(list_->index(row, 0)).center(); }

    // A move without a button (QTest would only place the cursor).
    void hover(const QPoint& p) {
        // Both the local and the global position are given, so the view can use either.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(viewport()->mapToGlobal(p)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
    }

    // Sends a drag carrying the data, then drops it; true when the drag was accepted.
    bool dragAndDrop(QMimeData* data, QWidget* target = nullptr) {
        if (!target)
            target = viewport();
        const QPoint p = target->rect().center();
        QDragEnterEvent enter(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDragMoveEvent move(p, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        QDropEvent drop(QPointF(p), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        // The drop's own acceptance is not read; callers check the list to see what the drop did.
        return enter.isAccepted() && move.isAccepted();
    }

private slots:
    void initTestCase() { SetApplicationFolder(appFolder_.path()); }
    void init() {
        list_ = std::make_unique<FileListModel>();
        // The view shares desktop_ and busy_ with the tests, so busy counts and pointer changes
        // made here reach it.
        view_ = std::make_unique<FileListView>(desktop_, busy_);
        view_->setModel(list_.get());
        view_->resize(400, 300);
        view_->show();
        // Row rectangles and mouse hits need the window on screen.
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        // Records left from showing or from earlier tests are dropped. Removing drag.ico makes
        // each test start with the plain arrow as the drag cursor.
        desktop_.clear();
        desktop_.setPointer(Pointer::Default);
        QFile::remove(appFolder_.path() + "/drag.ico");
    }
    void cleanup() {
        // The view goes before the model it shows.
        view_.reset();
        list_.reset();
    }

    void looksAsItShould() {
        list_->setColumnTitle(QStringLiteral("JPG File(s)"));
        QCOMPARE(view_->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("JPG File(s)"));
        QCOMPARE(view_->font().family(), QStringLiteral("Arial"));
        QCOMPARE(view_->font().pointSize(), 9);
        QVERIFY(view_->font().bold());
        QCOMPARE(view_->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                                "line to right and out of window to reveal full names."));
        // Qt's own item dragging is off; reordering comes from the view's mouse handling, tested
        // below.
        QVERIFY(!view_->dragEnabled());
        QVERIFY(view_->acceptDrops());

        // 7000 twips is about 467 pixels at 96 dpi; wider than the view, so it scrolls.
        const double dpi = view_->logicalDpiX();
        view_->setColumnWidthTwips(7000, dpi);
        // Twips over 15 give pixels at 96 dpi: 7000 / 15 = 466.67, rounded to 467. At 120 dpi it
        // is 583.33, rounded to 583.
        QCOMPARE(view_->columnWidth(0), qRound(7000 / 15.0 * dpi / 96.0));
        fill({QString(300, QLatin1Char('x'))});
        view_->resize(300, 200);
        // Lets the resize and layout settle before the scroll range is read.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QVERIFY(view_->horizontalScrollBar()->maximum() > 0);
        // The user widens the column beyond the view.
        view_->header()->resizeSection(0, 2000);
        // The user's width stands; it is not clamped to the view.
        QCOMPARE(view_->columnWidth(0), 2000);
    }

    void rowHelpers() {
        fill({"a", "b", "c"});
        QCOMPARE(view_->selectedRow(), std::nullopt);
        view_->selectRow(1);
        QCOMPARE(view_->selectedRow(), std::optional<int>(1));
        QCOMPARE(view_->rowAt(rowPoint(2)), std::optional<int>(2));
        // Two pixels above the bottom of the viewport lies below the three rows, so no row is hit.
        QCOMPARE(view_->rowAt(QPoint(5, viewport()->height() - 2)), std::nullopt);
        // An index past the end leaves the selection alone.
        view_->selectRow(8); // no such row: nothing changes
        QCOMPARE(view_->selectedRow(), std::optional<int>(1));
    }

    void reorderByDragging_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QList<int>>("movedOver"); // -1: below the last row
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("selected");
        const QStringList abc{"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"};
        // Each row passed over moves the dragged row one place: over 1 the order is b,a,c,d, then
        // over 2 it is b,c,a,d. The selection follows the row to 2.
        QTest::newRow("slowly down over the second and third")
            << abc << 0 << QList<int>{1, 2} << QStringList{"/b.jpg", "/c.jpg", "/a.jpg", "/d.jpg"}
            << 2;
        // One move from row 0 to row 3 gives what QList::move(0, 3) would give.
        QTest::newRow("a fast jump moves the row, the rows between shift")
            << abc << 0 << QList<int>{3} << QStringList{"/b.jpg", "/c.jpg", "/d.jpg", "/a.jpg"}
            << 3;
        QTest::newRow("a fast jump up") << abc << 3 << QList<int>{0}
                                        << QStringList{"/d.jpg", "/a.jpg", "/b.jpg", "/c.jpg"} << 0;
        QTest::newRow("up") << abc << 3 << QList<int>{2, 1}
                            << QStringList{"/a.jpg", "/d.jpg", "/b.jpg", "/c.jpg"} << 1;
        // Returning to the start restores the first order.
        QTest::newRow("there and back") << abc << 1 << QList<int>{2, 1} << abc << 1;
        QTest::newRow("over its own row") << abc << 1 << QList<int>{1} << abc << 1;
        // A point below the last row is no target, so the row stays where it is.
        QTest::newRow("below the rows") << abc << 1 << QList<int>{-1} << abc << 1;
        // Rows move by position: a repeated path is a row like any other.
        QTest::newRow("over the same text the row moves on")
            << QStringList{"/a.jpg", "/a.jpg", "/b.jpg"} << 0 << QList<int>{1}
            << QStringList{"/a.jpg", "/a.jpg", "/b.jpg"} << 1;
        QTest::newRow("past the same text")
            << QStringList{"/a.jpg", "/a.jpg", "/b.jpg"} << 0 << QList<int>{1, 2}
            << QStringList{"/a.jpg", "/b.jpg", "/a.jpg"} << 2;
        // Row 3 jumps to the top, and "/x.jpg" shifts down to row 1.
        QTest::newRow("a repeated path from below")
            << QStringList{"/x.jpg", "/a.jpg", "/a.jpg", "/a.jpg"} << 3 << QList<int>{0}
            << QStringList{"/a.jpg", "/x.jpg", "/a.jpg", "/a.jpg"} << 0;
    }
    void reorderByDragging() {
        QFETCH(QStringList, rows);
        QFETCH(int, pressed);
        QFETCH(QList<int>, movedOver);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);
        fill(rows);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(pressed));
        QVERIFY(view_->buttonIsDown());
        // The press alone records the row under the pointer as the dragged row.
        QCOMPARE(view_->draggedRow(), std::optional<int>(pressed));
        for (int r : movedOver)
            QTest::mouseMove(viewport(),
                             r >= 0 ? rowPoint(r) : QPoint(10, viewport()->height() - 3));
        // The release comes at the last row passed over, or below the rows when that was the
        // target.
        QTest::mouseRelease(viewport(), Qt::LeftButton, {},
                            movedOver.last() >= 0 ? rowPoint(movedOver.last()) : QPoint(10, 200));
        QVERIFY(!view_->buttonIsDown());
        QCOMPARE(list_->paths(), expected);
        // The selection ends on the moved row.
        QCOMPARE(view_->selectedRow(), std::optional<int>(selected));
        // Moving without a button changes nothing.
        hover(rowPoint(0));
        hover(rowPoint(1));
        QCOMPARE(list_->paths(), expected);
    }

    // The release can go astray, for instance when a box opens while the button is held
    // (the end of a conversion run): the next move without a button ends the drag.
    void aLostReleaseEndsTheDrag() {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        // With drag.ico in the application folder the press shows a bitmap cursor, so the test can
        // see it return to the arrow.
        QVERIFY(icon.save(appFolder_.path() + "/drag.ico", "ICO"));
        fill({"/a", "/b", "/c"});
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QCOMPARE(viewport()->cursor().shape(), Qt::BitmapCursor);
        hover(rowPoint(1));
        hover(rowPoint(2));
        QCOMPARE(list_->paths(), (QStringList{"/a", "/b", "/c"}));
        // The first move without a button ends the drag: no row moved, the button counts as up and
        // the arrow is back.
        QVERIFY(!view_->buttonIsDown());
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
        // A new press drags as before.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QTest::mouseMove(viewport(), rowPoint(1));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(list_->paths(), (QStringList{"/b", "/a", "/c"}));
    }

    void pressBesideTheRowsDragsNothing() {
        fill({"/a", "/b", "/c"});
        // A plain click on row 0 first, so a row is selected before the press beside the rows.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(0));
        // A press below the last row holds no dragged row, so moving over row 2 moves nothing.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, QPoint(10, viewport()->height() - 3));
        QTest::mouseMove(viewport(), rowPoint(2));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(2));
        QCOMPARE(list_->paths(), (QStringList{"/a", "/b", "/c"}));
    }

    // Rows scrolled out of view lie above and below the viewport's edges; a pointer that
    // leaves the list there must not reach them.
    void dragOutsideTheListMovesNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("over the header") << "header";
        QTest::newRow("above the list") << "above";
        QTest::newRow("below the list") << "below";
        QTest::newRow("left of the list") << "left";
    }
    void dragOutsideTheListMovesNothing() {
        QFETCH(QString, where);
        // A hundred rows in a view 150 pixels high leave many rows out of view above and below.
        const QStringList rows = Numbered("/img%1.jpg", 100);
        fill(rows);
        view_->resize(400, 150);
        QCoreApplication::processEvents();
        // Scrolling to row 49 puts hidden rows on both sides of the viewport.
        view_->scrollTo(list_->index(49, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const int top = *view_->rowAt(QPoint(10, 2));
        const int bottom = *view_->rowAt(QPoint(10, viewport()->height() - 2));
        // The bottom row may be cut by the edge, so "below" presses the row above it.
        const int pressed = where == "below" ? bottom - 1 : top; // a row wholly in view
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(pressed));
        QCOMPARE(view_->draggedRow(), std::optional<int>(pressed));
        const int h = viewport()->height();
        QList<QPoint> path;
        // Negative y in viewport coordinates lies over the header or above the window. Larger
        // distances reach where the scrolled-off rows' rectangles would lie.
        if (where == "header")
            path = {QPoint(10, -2), QPoint(10, -15), QPoint(10, -30)};
        else if (where == "above")
            path = {QPoint(10, -60), QPoint(10, -200), QPoint(10, -900)};
        else if (where == "below")
            path = {QPoint(10, h + 2), QPoint(10, h + 20), QPoint(10, h + 400)};
        else
            path = {QPoint(-3, rowPoint(pressed).y()), QPoint(-40, rowPoint(pressed).y() - 30)};
        for (const QPoint& p : path) {
            // rowAt must find nothing outside the viewport, even where a hidden row's rectangle
            // would lie.
            QCOMPARE(view_->rowAt(p), std::nullopt);
            view_->dragRowTo(p);
            // Each step outside the list must neither move a row nor start auto-scroll.
            QCOMPARE(view_->autoScrollDirection(), 0); // only the list's own edge scrolls
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(pressed));
        QCOMPARE(list_->paths(), rows);
        // Back inside, the drag goes on from where it was.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(top));
        QTest::mouseMove(viewport(), rowPoint(top + 1));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(top + 1));
        QCOMPARE(list_->pathAt(top + 1), rows[top]);
    }

    void dragStepAfterTheDraggedRowWasRemoved_data() {
        QTest::addColumn<QString>("removal");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("Clear List") << "clear";
    }
    void dragStepAfterTheDraggedRowWasRemoved() {
        QFETCH(QString, removal);
        fill({"/a", "/b", "/c"});
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        // The row goes while the button is still held on it.
        if (removal == "delete")
            QTest::keyClick(view_.get(), Qt::Key_Delete);
        else
            ClearList(*list_, desktop_, busy_);
        // After Delete the list is "/b", "/c", "/x". After Clear List "/x" alone sits at row 0,
        // where the pressed row was.
        list_->append("/x"); // a new row where the dragged one was, for "Clear List"
        const QStringList before = list_->paths();
        QTest::mouseMove(viewport(), rowPoint(1));
        QTest::mouseMove(viewport(), rowPoint(0));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QCOMPARE(list_->paths(), before);
        // Removing the dragged row ended the drag, and the later moves changed no row.
        QCOMPARE(view_->draggedRow(), std::nullopt);
    }

    // Real mouse events on 40 rows, ten or so in view: the pointer held near the list's own
    // edge scrolls it row by row, the dragged row travelling along; wherever the window stands.
    void autoScrollAtTheListsOwnEdges_data() {
        QTest::addColumn<int>("windowTop");
        QTest::addColumn<bool>("downwards");
        // Windows at the top and lower on the screen: the edge is the viewport's own, not the
        // screen's.
        for (int top : {0, 700}) {
            QTest::addRow("down, window at %d", top) << top << true;
            QTest::addRow("up, window at %d", top) << top << false;
        }
    }
    void autoScrollAtTheListsOwnEdges() {
        QFETCH(int, windowTop);
        QFETCH(bool, downwards);
        const QStringList rows = Numbered("/card/IMG_%1.JPG", 40, 4);
        fill(rows);
        view_->move(50, windowTop);
        // Twelve whole rows in view, so the last row stands at the bottom edge at the end.
        view_->resize(400, 300);
        QCoreApplication::processEvents();
        // The frame and header stay the same size. If a row is 20 and the viewport is 280 in a
        // 300-high window, the new height is 300 + 240 - 280 = 260, which leaves a 240-pixel
        // viewport, exactly 12 rows.
        view_->resize(400, 300 + 12 * view_->sizeHintForRow(0) - viewport()->height());
        QCoreApplication::processEvents();
        QCOMPARE(viewport()->height(), 12 * view_->sizeHintForRow(0));
        // Scrolling upwards needs rows above, so the list starts at its end.
        if (!downwards)
            view_->scrollToBottom();
        QCoreApplication::processEvents();
        const int rowH = view_->sizeHintForRow(0);
        const int h = viewport()->height();
        // The pressed row is three rows in from the edge opposite to the one that will scroll.
        const int pressed = *view_->rowAt(QPoint(10, downwards ? 3 * rowH : h - 3 * rowH));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(pressed));
        // In the middle nothing scrolls.
        const QPoint middle(10, h / 2);
        QTest::mouseMove(viewport(), middle);
        const int inMiddle = *view_->rowAt(middle);
        // Moving to the middle already carries the dragged row to the row under the pointer.
        QCOMPARE(view_->draggedRow(), std::optional<int>(inMiddle));
        // Three timer periods pass with no scroll step.
        QTest::qWait(3 * FileListView::AutoScrollInterval);
        QCOMPARE(view_->draggedRow(), std::optional<int>(inMiddle));
        QCOMPARE(view_->autoScrollDirection(), 0);
        // Held within a row of the edge, it scrolls until the end of the list.
        const QPoint edge(10, downwards ? h - rowH / 2 : rowH / 2);
        QTest::mouseMove(viewport(), edge);
        QCOMPARE(view_->autoScrollDirection(), downwards ? 1 : -1);
        const int end = downwards ? 39 : 0;
        // Each timer step scrolls one row and takes the dragged row along, until the list's first
        // or last row is reached.
        QTRY_COMPARE_WITH_TIMEOUT(view_->draggedRow(), std::optional<int>(end), 10000);
        // Back in the middle, the scrolling stops.
        QTest::mouseMove(viewport(), middle);
        QCOMPARE(view_->autoScrollDirection(), 0);
        const int scrolled = view_->verticalScrollBar()->value();
        QTest::qWait(3 * FileListView::AutoScrollInterval);
        QCOMPARE(view_->verticalScrollBar()->value(), scrolled);
        const int landed = *view_->draggedRow();
        // After scrolling, the dragged row is whatever row now stands under the middle point.
        QCOMPARE(landed, *view_->rowAt(middle));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, middle);
        QCOMPARE(view_->autoScrollDirection(), 0);
        // One row moved from where it was pressed to where it was let go; the others kept
        // their order.
        QStringList expected = rows;
        // QStringList::move takes the row out and puts it back at landed, the same as one drag
        // step from pressed.
        expected.move(pressed, landed);
        QCOMPARE(list_->paths(), expected);
        QCOMPARE(view_->selectedRow(), std::optional<int>(landed));
    }

    // A release that never arrives (a box opened under the held button) stops the scroll.
    void autoScrollStopsWithTheDrag() {
        // Forty rows in 150 pixels leave room to scroll down.
        const QStringList rows = Numbered("/r%1", 40);
        fill(rows);
        view_->resize(400, 150);
        QCoreApplication::processEvents();
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(1));
        // Two pixels above the bottom edge starts a downward scroll.
        QTest::mouseMove(viewport(), QPoint(10, viewport()->height() - 2));
        QCOMPARE(view_->autoScrollDirection(), 1);
        // The same place without a button stands for a lost release: the scroll stops.
        hover(QPoint(10, viewport()->height() - 2));
        QCOMPARE(view_->autoScrollDirection(), 0);
        const QStringList after = list_->paths();
        // Three periods later no row has moved, so the scroll timer is not still running.
        QTest::qWait(3 * FileListView::AutoScrollInterval);
        QCOMPARE(list_->paths(), after);
    }

    void removalByKeyAndDoubleClick() {
        fill({"/a", "/b", "/c"});
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
        // A and Backspace remove nothing; only Delete removes the selected row.
        QTest::keyClick(view_.get(), Qt::Key_A);
        QTest::keyClick(view_.get(), Qt::Key_Backspace);
        QCOMPARE(list_->rowCount(), 3);
        QTest::keyClick(view_.get(), Qt::Key_Delete);
        QCOMPARE(list_->paths(), (QStringList{"/a", "/c"}));

        // After the Delete, row 1 is "/c", and the double-click removes it.
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(list_->paths(), (QStringList{"/a"}));
        // A double-click beside the rows removes nothing.
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(10, viewport()->height() - 3));
        QCOMPARE(list_->paths(), (QStringList{"/a"}));

        list_->clear();
        // Delete on an empty list does nothing.
        QTest::keyClick(view_.get(), Qt::Key_Delete);
        QCOMPARE(list_->rowCount(), 0);
    }

    void selectionKeysKeepTheRowInView_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("expected"); // the selected row afterwards, -1 for any
        const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("End") << 0 << int(Qt::Key_End) << none << 1 << 99;
        QTest::newRow("Ctrl+End") << 0 << int(Qt::Key_End) << ctrl << 1 << 99;
        QTest::newRow("Page Down") << 0 << int(Qt::Key_PageDown) << none << 1 << -1;
        QTest::newRow("Page Down thrice") << 0 << int(Qt::Key_PageDown) << none << 3 << -1;
        // Down thirty times from row 0 ends on row 30; Up thirty times from row 99 ends on row 69.
        QTest::newRow("Down past the bottom") << 0 << int(Qt::Key_Down) << none << 30 << 30;
        QTest::newRow("Home") << 99 << int(Qt::Key_Home) << none << 1 << 0;
        QTest::newRow("Ctrl+Home") << 99 << int(Qt::Key_Home) << ctrl << 1 << 0;
        QTest::newRow("Page Up thrice") << 99 << int(Qt::Key_PageUp) << none << 3 << -1;
        QTest::newRow("Up past the top") << 99 << int(Qt::Key_Up) << none << 30 << 69;
        // Row 99, "Z last.jpg", is the only row that starts with Z, so typing Z selects it.
        QTest::newRow("typing a name") << 0 << int(Qt::Key_Z) << none << 1 << 99;
    }
    // The keys that move the selection take the list along: the selected row is in view.
    void selectionKeysKeepTheRowInView() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, presses);
        QFETCH(int, expected);
        // Rows 0 to 98 are numbered and row 99 is the extra one, so End lands on 99.
        QStringList rows = Numbered("/card/DCIM/100CANON/IMG_%1.JPG", 99, 4);
        rows << "Z last.jpg";
        fill(rows);
        view_->selectRow(start);
        view_->scrollTo(list_->index(start, 0));
        // Scrolled sideways to read the ends of long paths, the list stays there.
        view_->setColumnWidth(0, 2000);
        QCoreApplication::processEvents();
        // The sideways offset of 300 must survive every key press.
        view_->horizontalScrollBar()->setValue(300);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(view_.get(), Qt::Key(key), modifiers);
        QCOMPARE(view_->horizontalScrollBar()->value(), 300);
        const auto selected = view_->selectedRow();
        QVERIFY(selected);
        if (expected >= 0)
            QCOMPARE(*selected, expected);
        else
            QVERIFY(*selected != start);
        const QRect shown = view_->visualRect(list_->index(*selected, 0));
        // A one-pixel-wide rectangle at x 0 checks only the vertical span, because the column is
        // wider than the view.
        QVERIFY2(viewport()->rect().contains(QRect(0, shown.top(), 1, shown.height())),
                 qPrintable(QStringLiteral("row %1 at %2..%3, view 0..%4")
                                .arg(*selected)
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(viewport()->height() - 1)));
    }

    void wheelLeavesNoStaleLines_data() {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("fromTheEnd");
        // A y angle of -120 is one notch downwards. "up" starts from the end so there is room to
        // scroll up.
        QTest::newRow("down") << QPoint(0, -120) << false;
        QTest::newRow("up") << QPoint(0, 120) << true;
        QTest::newRow("sideways") << QPoint(-120, 0) << false;
    }
    // With the keyboard focus the list draws a ring inside its edge. After wheel turns, what
    // stands on screen is what a fresh drawing of the list shows: no line of the ring is
    // carried along with the rows, none is missing.
    void wheelLeavesNoStaleLines() {
        QFETCH(QPoint, angle);
        QFETCH(bool, fromTheEnd);
        fill(Numbered("/card/DCIM/100CANON/IMG_%1.JPG", 200, 4));
        view_->setColumnWidth(0, 2000);
        view_->activateWindow();
        view_->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(view_.get()));
        // The ring is drawn only with the focus, so the test waits until the view has it.
        QTRY_VERIFY(view_->hasFocus());
        if (fromTheEnd)
            view_->scrollToBottom();
        QTest::qWait(20);
        const QPoint middle = viewport()->rect().center();
        for (int turn = 0; turn < 3; ++turn) {
            QWheelEvent wheel(QPointF(middle), QPointF(viewport()->mapToGlobal(middle)), QPoint(),
                              angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport(), &wheel);
            QTest::qWait(20); // the screen is brought up to date
        }
        // A sum above zero shows the wheel really scrolled one way or the other.
        QVERIFY(view_->verticalScrollBar()->value() + view_->horizontalScrollBar()->value() > 0);
        // The window's picture as it stands in the screen's memory, against a fresh drawing.
        const QRect area(viewport()->mapTo(view_.get(), QPoint(0, 0)), viewport()->size());
        const QImage onScreen = view_->screen()
                                    ->grabWindow(view_->winId())
                                    .toImage()
                                    .copy(area)
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), fresh.size());
        // Counts the differing pixels and keeps the first line that differs for the failure
        // message.
        int differing = 0, firstLine = -1;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                if (onScreen.pixel(x, y) != fresh.pixel(x, y)) {
                    ++differing;
                    if (firstLine < 0)
                        firstLine = y;
                }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, the first on line %2")
                                                .arg(differing)
                                                .arg(firstLine)));
    }

    void removalsWaitWhileBusy_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Delete") << "delete";
        QTest::newRow("double-click") << "double";
        QTest::newRow("Clear List") << "clear";
    }
    void removalsWaitWhileBusy() {
        QFETCH(QString, action);
        fill({"/a", "/b"});
        view_->selectRow(0);
        auto act = [&] {
            if (action == "delete")
                QTest::keyClick(view_.get(), Qt::Key_Delete);
            else if (action == "double")
                QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowPoint(0));
            else
                ClearList(*list_, desktop_, busy_);
        };
        // Busy is a count: a conversion and a walk that overlap; the walk ends first.
        busy_.beginBusy();
        busy_.beginBusy();
        busy_.endBusy();
        QCOMPARE(desktop_.pointer(), Pointer::Wait);
        act();
        QCOMPARE(list_->rowCount(), 2);
        busy_.endBusy();
        QCOMPARE(desktop_.pointer(), Pointer::Default);
        // The extra end does not drive the count below zero: one begin and one end return to not
        // busy.
        busy_.endBusy(); // one end too many counts for nothing
        busy_.beginBusy();
        busy_.endBusy();
        QVERIFY(!busy_.isBusy());
        // The pointer alone does not make the window busy.
        desktop_.setPointer(Pointer::Wait);
        act();
        // Delete and double-click remove the selected row; Clear List removes both rows. No box is
        // shown either way.
        QCOMPARE(list_->rowCount(), action == "clear" ? 0 : 1);
        QVERIFY(desktop_.boxes.isEmpty());
    }

    // A conversion reads the rows one by one while it runs: a row dragged meanwhile could be
    // read twice and another not at all, so rows stay in place until the window is free.
    void rowsStayInPlaceWhileBusy() {
        const QStringList abc{"/a.jpg", "/b.jpg", "/c.jpg"};
        auto drag = [&] {
            QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
            QTest::mouseMove(viewport(), rowPoint(1));
            QTest::mouseMove(viewport(), rowPoint(2));
            QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(2));
        };
        fill(abc);
        // While busy the drag leaves the order as it was; once free, the same drag moves "/a.jpg"
        // to the bottom.
        busy_.beginBusy();
        drag();
        QCOMPARE(list_->paths(), abc);
        busy_.endBusy();
        drag();
        QCOMPARE(list_->paths(), QStringList({"/b.jpg", "/c.jpg", "/a.jpg"}));
    }

    void mouseMoveResetsThePointerUnlessBusy() {
        fill({"/a"});
        // A move without a button turns a Custom pointer back to Default but leaves Wait alone.
        desktop_.setPointer(Pointer::Custom);
        hover(rowPoint(0));
        QCOMPARE(desktop_.pointer(), Pointer::Default);
        desktop_.setPointer(Pointer::Wait);
        hover(rowPoint(0));
        QCOMPARE(desktop_.pointer(), Pointer::Wait);
    }

    void dragPointerFromTheApplicationFolder() {
        fill({"/a", "/b"});
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor); // no drag.ico: the arrow
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(0));

        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        QVERIFY(icon.save(appFolder_.path() + "/drag.ico", "ICO"));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        // The bitmap cursor lasts through the move, and the release brings the arrow back.
        QCOMPARE(viewport()->cursor().shape(), Qt::BitmapCursor);
        QTest::mouseMove(viewport(), rowPoint(1));
        QCOMPARE(viewport()->cursor().shape(), Qt::BitmapCursor);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void dropFilesAndFolders() {
        QTemporaryDir dir;
        const QString d = dir.path();
        // Files at the top, in F and in F/G: one name starts with a tilde, another holds a space
        // and a '#'.
        for (const char* f : {"/one.txt", "/F/x.jpg", "/F/~x.jpg", "/F/G/y.png", "/sp ace #1.jpg"})
            QVERIFY(Touch(d + f));
        fill({d + "/one.txt"});
        auto* data = new QMimeData;
        // In order: a file whose name has a space and a '#', a folder, a web URL, a local file
        // that does not exist, and a repeat of the existing row.
        data->setUrls({QUrl::fromLocalFile(d + "/sp ace #1.jpg"), QUrl::fromLocalFile(d + "/F"),
                       QUrl("https://example.org/a.jpg"), QUrl::fromLocalFile(d + "/gone.jpg"),
                       QUrl::fromLocalFile(d + "/one.txt")});
        // The test keeps ownership of data and deletes it at the end.
        std::unique_ptr<QMimeData> owner(data);
        QVERIFY(dragAndDrop(data));
        // Paths are added in URL order. The folder brings in files from its subfolders but not the
        // one starting with a tilde. The web URL is dropped. The missing file and the repeat are
        // both added.
        QCOMPARE(list_->paths(), (QStringList{d + "/one.txt", d + "/sp ace #1.jpg", d + "/F/x.jpg",
                                              d + "/F/G/y.png", d + "/gone.jpg", d + "/one.txt"}));
    }

    // The column title is part of the list: a drop there counts like one on the rows. The
    // header takes no drops itself, so the drag reaches the list beneath it.
    // A dropped folder with names that are not text: the box comes once the drop is over.
    void namesADropCouldNotAddAreToldAfterIt() {
        test::RawTemporaryDir dir;
        QVERIFY(test::TouchRaw(dir.path(), "card/DCIM/100CANON/IMG_0001.JPG"));
        // The second name is made of raw bytes that are not valid text.
        QVERIFY(test::TouchRaw(dir.path(), "card/DCIM/100CANON/IMG_\xe9t\xe9.JPG"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path() + "/card")});
        QVERIFY(dragAndDrop(&data));
        QCOMPARE(list_->paths(), QStringList{dir.path() + "/card/DCIM/100CANON/IMG_0001.JPG"});
        // No box comes during the drop; QTRY waits until one message has been shown afterwards.
        QVERIFY(desktop_.boxes.isEmpty());
        QTRY_COMPARE(desktop_.messages().size(), 1);
        QVERIFY(desktop_.messages()[0].startsWith("1 file could not be added"));
        // The message names the folder that held the file, and the line ends with CR LF.
        QVERIFY(desktop_.messages()[0].contains(dir.path() + "/card/DCIM/100CANON\r\n"));
    }

    void dropOnTheColumnTitle() {
        QTemporaryDir dir;
        QVERIFY(Touch(dir.path() + "/t.jpg"));
        fill({"/a"});
        // The header takes no drops, so the events go to the view itself, not the viewport.
        QVERIFY(!view_->header()->acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path() + "/t.jpg")});
        QVERIFY(dragAndDrop(&data, view_.get()));
        QCOMPARE(list_->paths(), (QStringList{"/a", dir.path() + "/t.jpg"}));
        QMimeData text;
        text.setText(dir.path() + "/t.jpg");
        // Plain text without URLs is refused here too, and no row is added.
        QVERIFY(!dragAndDrop(&text, view_.get()));
        QCOMPARE(list_->rowCount(), 2);
    }

    void dragWithoutFilesIsRefused() {
        fill({"/a"});
        QMimeData text;
        text.setText(QStringLiteral("/etc/passwd"));
        // Text alone and web URLs alone are both refused, and the list is unchanged.
        QVERIFY(!dragAndDrop(&text));
        QMimeData web;
        web.setUrls({QUrl("https://example.org/a.jpg")});
        QVERIFY(!dragAndDrop(&web));
        QCOMPARE(list_->paths(), QStringList{"/a"});
    }

    void dropWhileARowIsDraggedStillWorks() {
        QTemporaryDir dir;
        QVERIFY(Touch(dir.path() + "/n.jpg"));
        fill({"/a", "/b"});
        QTest::mousePress(viewport(), Qt::LeftButton, {}, rowPoint(0));
        QTest::mouseMove(viewport(), rowPoint(1));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, rowPoint(1));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path() + "/n.jpg")});
        // After a finished row drag, a drop still appends the new path at the bottom.
        QVERIFY(dragAndDrop(&data));
        QCOMPARE(list_->paths(), (QStringList{"/b", "/a", dir.path() + "/n.jpg"}));
    }
};

// Full GUI main, since the view is shown on screen.
QTEST_MAIN(TestFileListView)
#include "tst_filelistview.moc"
