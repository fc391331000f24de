/*
 * Paints list rows, optionally with a thumbnail box before the text. The style draws the row's
 * background, selection and focus with the text removed. The path is then drawn elided to the
 * right of a box whose size boxFor derives from the font. The picture comes from the cache, keyed
 * by the row's display text. A missing picture calls the onMissing_ callback, which lets a
 * scheduler ask for it.
 */
#include "ThumbnailDelegate.h"
#include "ThumbnailCache.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace vm {

ThumbnailDelegate::ThumbnailDelegate(ThumbnailCache* cache, QObject* parent)
    : QStyledItemDelegate(parent), cache_(cache) {}

// A line spacing of 16 gives h = 32 and a 48x32 box.
QSize ThumbnailDelegate::boxFor(const QFontMetrics& metrics) {
    const int h = 2 * metrics.lineSpacing();
    return {h * 3 / 2, h};
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    if (!shown_)
        return hint;
    const QSize box = boxFor(option.fontMetrics);
    // Height leaves room for the box plus two pixels above and below; width grows by the box and
    // the margins around it.
    hint.setHeight(std::max(hint.height(), box.height() + 4));
    hint.setWidth(hint.width() + box.width() + 6);
    return hint;
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    if (!shown_ || !cache_) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    // initStyleOption fills in the row's text, font, palette and state from the model.
    initStyleOption(&opt, index);
    const QSize box = boxFor(opt.fontMetrics);
    const QString path = index.data(Qt::DisplayRole).toString();

    // Background, selection and focus across the whole row; then the text after the picture.
    const QRect pictureRect(opt.rect.left() + 3,
                            opt.rect.top() + (opt.rect.height() - box.height()) / 2, box.width(),
                            box.height());
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QString text = opt.text;
    // With the text cleared, the style paints only background, selection and focus; the text is
    // drawn beside the picture below.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    // Text starts 6 pixels past the picture's right edge, and its width is clamped at zero for
    // very narrow rows.
    const QRect textRect(pictureRect.right() + 6, opt.rect.top(),
                         std::max(opt.rect.right() - pictureRect.right() - 8, 0),
                         opt.rect.height());
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter),
                      opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width()));
    painter->restore();

    QPixmap picture;
    switch (cache_->lookup(path, &picture)) {
    case ThumbnailCache::State::Ready: {
        // The picture is fitted to the box in device-independent pixels but never enlarged beyond
        // its own size, then centred in the box.
        const QSize s = picture.deviceIndependentSize()
                            .toSize()
                            .scaled(box, Qt::KeepAspectRatio)
                            .boundedTo(picture.deviceIndependentSize().toSize());
        const QRect r(QPoint(pictureRect.left() + (box.width() - s.width()) / 2,
                             pictureRect.top() + (box.height() - s.height()) / 2),
                      s);
        painter->drawPixmap(r, picture);
        break;
    }
    case ThumbnailCache::State::Unreadable: {
        // A plain frame with a cross: there is no picture to show.
        painter->save();
        // The frame is inset by a sixth of the box width on each side: a 48x32 box gives a 32x30
        // frame.
        const QRect r = pictureRect.adjusted(box.width() / 6, 1, -box.width() / 6, -1);
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->setBrush(opt.palette.color(QPalette::Window));
        // One pixel is taken off because a one-pixel pen draws a rectangle a pixel wider and
        // taller than given.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->drawLine(r.topLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomLeft());
        painter->restore();
        break;
    }
    case ThumbnailCache::State::Missing:
        // On its way: the space stays empty until the picture arrives.
        if (onMissing_)
            onMissing_();
        break;
    }
}

} // namespace vm
