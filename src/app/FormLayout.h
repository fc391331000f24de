#pragma once
// The main window's form: every control at its place in pixels, and what the form does when
// the window is not the size it was laid out for.
//
// At its own size the form is exactly as laid out. Larger, the extra width goes to the
// controls that span the form (the two buttons of a row share it) and the extra height to
// the list, so everything below the list moves down. Smaller, the list gives up height down to
// a few rows and the controls across the form as much width as a scroll bar takes; what still
// does not fit scrolls: scroll bars appear at the form's edges, the
// mouse wheel over the form moves it, and a control that takes the keyboard focus is scrolled
// into view.

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QScreen;
class QScrollBar;
class QWidget;

namespace vm {

class FormLayout : public QObject {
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

    // form: the window whose client area the controls fill; design: its size as laid out.
    FormLayout(QWidget* form, QSize design);

    // A control and its place as laid out, relative to its parent (the form or a frame in it).
    void add(QWidget* control, const QRect& place, Across across = Across::Fixed,
             Down down = Down::Fixed);
    // The height below which the control that grows downwards gives up no more.
    void setMinimumGrowHeight(int pixels) { minimumGrowHeight_ = pixels; }

    QSize designSize() const { return design_; }
    // The smallest form that shows every control without scrolling.
    QSize minimumSize() const;
    // The size the window opens at in the given room: as laid out, or what of it fits.
    QSize openingSize(const QSize& room) const { return fitting(design_, room); }
    static QSize fitting(const QSize& design, const QSize& room);
    // The room for the form on a screen: its available area less the window frame.
    static QSize roomOn(const QScreen* screen, const QMargins& frame);

    // Places every control for the form's current size.
    void relayout();
    // Scrolls the form so that the control (or the part of it near its focus) is in view.
    void ensureVisible(QWidget* control);

    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }
    // How far the form is scrolled.
    QPoint scrolled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> control;
        QRect place;
        Across across;
        Down down;
    };
    int growable() const; // the height the controls that grow downwards can give up
    bool shows(const QScrollBar* bar) const;
    void placeAll();
    void fitOnScreen();

    QWidget* form_;
    QSize design_;
    QVector<Item> items_;
    int minimumGrowHeight_ = 0;
    QScrollBar* vbar_;
    QScrollBar* hbar_;
    QHash<QWidget*, int> columnGiven_; // extra width given to a list's column
    bool fittedOnce_ = false;
};

} // namespace vm
