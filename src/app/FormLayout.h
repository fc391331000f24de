#pragma once
// The main window's form: every control at its place in pixels, and what the form does when
// the window is not the size it was laid out for.
//
// At its own size the form is exactly as laid out. Larger, the extra width goes to the
// controls that span the form (the two buttons of a row share it) and the extra height to
// the list, so everything below the list moves down. Smaller, the list gives up height down to
// a few rows and the controls across the form as much width as a scroll bar takes; what still
// does not fit scrolls: the form lies in a scroll area that fills the window, and a control
// that takes the keyboard focus is scrolled into view. When the window first shows, and again
// when the window manager's frame around it arrives or changes, the window with its frame is
// fitted into the screen's available area.

#include <QLayout>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QScrollArea;
class QScrollBar;

namespace vm {

class FormLayout : public QLayout {
    Q_OBJECT
public:
    // How a control follows a change of the form's width.
    enum class Across {
        Fixed,     // keeps its left and width
        Grow,      // takes all the extra width
        LeftHalf,  // left of a pair: takes the first half of the extra width
        RightHalf, // right of a pair: moves by the first half and takes the rest
        Follow,    // keeps its width and moves with the right edge
    };
    // How a control follows a change of the form's height.
    enum class Down {
        Fixed,  // stays where it is
        Grow,   // takes the extra height, or gives height up (the list)
        Follow, // keeps its height and moves with the bottom edge
    };

    // window: the window whose client area the form fills; design: the form's size as laid
    // out. The form is a widget of its own inside a scroll area that fills the window.
    FormLayout(QWidget* window, QSize design);
    ~FormLayout() override;

    // The widget the form's controls lie on.
    QWidget* surface() const { return parentWidget(); }

    // A control and its place as laid out, relative to its parent: the window (the control
    // then moves onto the form) or a frame on the form.
    void add(QWidget* control, const QRect& place, Across across = Across::Fixed,
             Down down = Down::Fixed);
    // The height below which the control that grows downwards gives up no more.
    void setMinimumGrowHeight(int pixels);

    QSize designSize() const { return design_; }
    // The size the window opens at in the given room: as laid out, or what of it fits.
    QSize openingSize(const QSize& room) const { return fitting(design_, room); }
    static QSize fitting(const QSize& design, const QSize& room);
    // The room for the form on a screen: its available area less the window frame.
    static QSize roomOn(const QScreen* screen, const QMargins& frame);

    // Scrolls the form as little as needed to bring the control into view.
    void ensureVisible(QWidget* control);

    QScrollBar* verticalBar() const;
    QScrollBar* horizontalBar() const;

    // QLayout: the form as laid out, the smallest form that shows every control without
    // scrolling, and the controls' places for the form's size.
    QSize sizeHint() const override { return design_; }
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QLayoutItem* item; // what the layout hands out of the control
        QPointer<QWidget> control;
        QRect place;
        Across across;
        Down down;
    };
    int growable() const; // the height the controls that grow downwards can give up
    void fitOnScreen();

    QWidget* window_;
    QScrollArea* area_;
    QSize design_;
    QList<Item> items_;
    int minimumGrowHeight_ = 0;
    // The window manager's frame around the window as last fitted onto the screen.
    QMargins fittedFrame_;
    bool shownOnce_ = false;
};

} // namespace vm
