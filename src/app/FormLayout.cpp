#include "FormLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace vm {

namespace {
// The window manager's frame around a window: what its frame geometry adds to its own.
QMargins FrameAround(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}
} // namespace

FormLayout::FormLayout(QWidget* window, QSize design)
    : QLayout(new QWidget), window_(window), area_(new QScrollArea(window)), design_(design) {
    setContentsMargins(0, 0, 0, 0);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus); // the keyboard reaches every control without it
    area_->setWidgetResizable(true);
    area_->setWidget(surface());
    // A line of the wheel or of a scroll bar's arrow moves a fortieth of the form.
    verticalBar()->setSingleStep(std::max(1, design.height() / 40));
    horizontalBar()->setSingleStep(std::max(1, design.width() / 40));
    auto* client = new QVBoxLayout(window);
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(area_);
    window_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    // A control that takes the focus, from the keyboard or otherwise, comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now)
            ensureVisible(now);
    });
}

FormLayout::~FormLayout() {
    for (const Item& i : std::as_const(items_))
        delete i.item;
}

void FormLayout::add(QWidget* control, const QRect& place, Across across, Down down) {
    if (control->parentWidget() == window_)
        addChildWidget(control);
    items_.append({new QWidgetItem(control), control, place, across, down});
    control->setGeometry(place);
    invalidate();
}

void FormLayout::addItem(QLayoutItem* item) {
    // Added without a place, a control keeps the one it has.
    items_.append({item, item->widget(), item->geometry(), Across::Fixed, Down::Fixed});
}

QLayoutItem* FormLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* FormLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index).item;
}

void FormLayout::setMinimumGrowHeight(int pixels) {
    minimumGrowHeight_ = pixels;
    invalidate();
}

QScrollBar* FormLayout::verticalBar() const {
    return area_->verticalScrollBar();
}

QScrollBar* FormLayout::horizontalBar() const {
    return area_->horizontalScrollBar();
}

int FormLayout::growable() const {
    int most = 0;
    for (const Item& i : items_)
        if (i.down == Down::Grow)
            most =
                std::max(most, i.place.height() - std::min(minimumGrowHeight_, i.place.height()));
    return most;
}

QSize FormLayout::minimumSize() const {
    // The controls across the form give up as much width as a scroll bar takes, so that a
    // form that scrolls down needs no scroll bar across as well.
    const int bar = verticalBar()->sizeHint().width();
    return {design_.width() - bar, design_.height() - growable()};
}

QSize FormLayout::fitting(const QSize& design, const QSize& room) {
    if (!room.isValid() || room.isEmpty())
        return design;
    return design.boundedTo(room);
}

QSize FormLayout::roomOn(const QScreen* screen, const QMargins& frame) {
    if (!screen)
        return {};
    const QSize available = screen->availableGeometry().size();
    return {available.width() - frame.left() - frame.right(),
            available.height() - frame.top() - frame.bottom()};
}

void FormLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QSize content = rect.size().expandedTo(minimumSize());
    const int dw = content.width() - design_.width();
    const int dh = content.height() - design_.height(); // below zero: the list gives up height
    const int firstHalf = dw / 2;

    for (const Item& i : std::as_const(items_)) {
        if (!i.control)
            continue;
        QRect r = i.place;
        switch (i.across) {
        case Across::Fixed:
            break;
        case Across::Grow:
            r.setWidth(r.width() + dw);
            break;
        case Across::LeftHalf:
            r.setWidth(r.width() + firstHalf);
            break;
        case Across::RightHalf:
            r.translate(firstHalf, 0);
            r.setWidth(r.width() + dw - firstHalf);
            break;
        case Across::Follow:
            r.translate(dw, 0);
            break;
        }
        switch (i.down) {
        case Down::Fixed:
            break;
        case Down::Grow:
            r.setHeight(std::max(r.height() + dh, std::min(minimumGrowHeight_, r.height())));
            break;
        case Down::Follow:
            r.translate(0, dh);
            break;
        }
        // A list that grows wider gives the width to its column, and takes it back again.
        if (auto* view = qobject_cast<QTreeView*>(i.control.data());
            view && view->header()->count() > 0 && r.width() != view->width()) {
            const int last = view->header()->count() - 1;
            const int change = r.width() - view->width();
            view->setColumnWidth(last, std::max(view->columnWidth(last) + change,
                                                view->header()->minimumSectionSize()));
        }
        i.control->setGeometry(r);
    }
}

void FormLayout::ensureVisible(QWidget* control) {
    if (!control || !surface()->isAncestorOf(control))
        return;
    // The whole control, a text box too (not only its cursor, as ensureWidgetVisible shows);
    // of a control larger than the view, the top left part.
    const QRect r(control->mapTo(surface(), QPoint(0, 0)), control->size());
    const int margin = 4;
    area_->ensureVisible(r.right() + 1, r.bottom() + 1, margin, margin);
    area_->ensureVisible(r.left(), r.top(), margin, margin);
}

void FormLayout::fitOnScreen() {
    // Once the window manager has put its frame around the window, the frame too must fit
    // into the screen's available area; so must the window's place.
    fittedFrame_ = FrameAround(window_);
    QScreen* screen = window_->screen();
    if (!screen || window_->isMaximized() || window_->isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    const QSize margins = frame.size() - window_->size();
    QSize size = window_->size().boundedTo(available.size() - margins);
    if (size != window_->size())
        window_->resize(size);
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        window_->move(at);
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && event->type() == QEvent::Wheel) {
        // A form that scrolls only sideways takes the plain wheel sideways, as a mouse
        // without a tilt wheel has no other way.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (verticalBar()->maximum() == 0 && horizontalBar()->maximum() > 0 && delta.x() == 0 &&
            delta.y() != 0) {
            QWheelEvent sideways(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(),
                                 QPoint(delta.y(), 0), wheel->buttons(), wheel->modifiers(),
                                 wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(horizontalBar(), &sideways);
            return true;
        }
        return QLayout::eventFilter(watched, event);
    }
    if (watched != window_)
        return QLayout::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        if (!std::exchange(shownOnce_, true))
            fitOnScreen();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The frame of a window manager arrives after the window is shown, and moves it.
        if (shownOnce_ && FrameAround(window_) != fittedFrame_)
            fitOnScreen();
        break;
    default:
        break;
    }
    return QLayout::eventFilter(watched, event);
}

} // namespace vm
