#include "FormLayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace vm {

FormLayout::FormLayout(QWidget* form, QSize design)
    : QObject(form), form_(form), design_(design), vbar_(new QScrollBar(Qt::Vertical, form)),
      hbar_(new QScrollBar(Qt::Horizontal, form)) {
    for (QScrollBar* bar : {vbar_, hbar_}) {
        bar->setFocusPolicy(Qt::NoFocus); // the keyboard reaches everything without them
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &FormLayout::placeAll);
    }
    form_->installEventFilter(this);
    // A control that takes the focus from the keyboard comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != form_ && form_->isAncestorOf(now))
            ensureVisible(now);
    });
}

void FormLayout::add(QWidget* control, const QRect& place, Across across, Down down) {
    items_.append({control, place, across, down});
    control->setGeometry(place);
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
    const int bar = form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_);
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

bool FormLayout::shows(const QScrollBar* bar) const {
    // Whether the form has the bar, also while the window has not been shown yet: then no
    // widget counts as visible, yet the layout made on the first resize must leave the bar
    // its room.
    return bar->isVisibleTo(form_);
}

QPoint FormLayout::scrolled() const {
    return {shows(hbar_) ? hbar_->value() : 0, shows(vbar_) ? vbar_->value() : 0};
}

void FormLayout::relayout() {
    // Which scroll bars the form needs: each one takes room from the other direction.
    const QSize least = minimumSize();
    const int across = form_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_);
    QSize view = form_->size();
    bool needV = false, needH = false;
    for (int round = 0; round < 2; ++round) {
        view = form_->size();
        if (needV)
            view.rwidth() -= across;
        if (needH)
            view.rheight() -= across;
        needV = least.height() > view.height();
        needH = least.width() > view.width();
    }
    view = form_->size();
    if (needV)
        view.rwidth() -= across;
    if (needH)
        view.rheight() -= across;
    view = view.expandedTo(QSize(0, 0));
    const QSize content = view.expandedTo(least);

    vbar_->setVisible(needV);
    hbar_->setVisible(needH);
    vbar_->setGeometry(view.width(), 0, across, view.height());
    hbar_->setGeometry(0, view.height(), view.width(), across);
    {
        const QSignalBlocker quiet(vbar_);
        vbar_->setRange(0, content.height() - view.height());
        vbar_->setPageStep(std::max(1, view.height()));
        vbar_->setSingleStep(std::max(1, design_.height() / 40));
    }
    {
        const QSignalBlocker quiet(hbar_);
        hbar_->setRange(0, content.width() - view.width());
        hbar_->setPageStep(std::max(1, view.width()));
        hbar_->setSingleStep(std::max(1, design_.width() / 40));
    }
    vbar_->raise();
    hbar_->raise();
    placeAll();
}

void FormLayout::placeAll() {
    const QSize least = minimumSize();
    QSize view = form_->size();
    if (shows(vbar_))
        view.rwidth() -= vbar_->width();
    if (shows(hbar_))
        view.rheight() -= hbar_->height();
    const QSize content = view.expandedTo(least);
    const int dw = content.width() - design_.width();
    const int dh = content.height() - design_.height(); // below zero: the list gives up height
    const int firstHalf = dw / 2;
    const QPoint offset = -scrolled();

    for (const Item& i : items_) {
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
        if (i.control->parentWidget() == form_)
            r.translate(offset);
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
    if (!shows(vbar_) && !shows(hbar_))
        return;
    // The control's place in the form as it stands now; of a control larger than the view,
    // the top left part shows.
    QRect r(control->mapTo(form_, QPoint(0, 0)), control->size());
    QSize view = form_->size();
    if (shows(vbar_))
        view.rwidth() -= vbar_->width();
    if (shows(hbar_))
        view.rheight() -= hbar_->height();
    const int margin = 4;
    auto scrollBy = [this](QScrollBar* bar, int low, int high, int extent) {
        if (!shows(bar))
            return;
        if (high > extent)
            bar->setValue(bar->value() + std::min(high - extent, low));
        else if (low < 0)
            bar->setValue(bar->value() + low);
    };
    scrollBy(vbar_, r.top() - margin, r.bottom() + 1 + margin, view.height());
    scrollBy(hbar_, r.left() - margin, r.right() + 1 + margin, view.width());
}

void FormLayout::fitOnScreen() {
    // Once the window manager has put its frame around the window, the frame too must fit
    // into the screen's available area; so must the window's place.
    QScreen* screen = form_->screen();
    if (!screen || form_->isMaximized() || form_->isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = form_->frameGeometry();
    const QSize margins = frame.size() - form_->size();
    QSize size = form_->size().boundedTo(available.size() - margins);
    if (size != form_->size())
        form_->resize(size);
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), available.left(),
                       std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - frame.height())));
    if (at != frame.topLeft())
        form_->move(at);
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        relayout();
        break;
    case QEvent::Show:
        if (!std::exchange(fittedOnce_, true)) {
            fitOnScreen();
            // The frame of a window manager arrives a little later.
            QTimer::singleShot(300, this, &FormLayout::fitOnScreen);
        }
        break;
    case QEvent::Wheel: {
        // The wheel over the form, or over a control that does not take it, scrolls the form.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const bool sideways = wheel->angleDelta().x() != 0 && wheel->angleDelta().y() == 0;
        QScrollBar* bar = sideways || !shows(vbar_) ? hbar_ : vbar_;
        if (!shows(bar))
            break;
        const int delta = sideways ? wheel->angleDelta().x() : wheel->angleDelta().y();
        const int lines = QApplication::wheelScrollLines();
        bar->setValue(bar->value() - delta * lines * bar->singleStep() / 120);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vm
