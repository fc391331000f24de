#include "ThumbnailDelegate.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "ThumbnailCache.h"

#include <QApplication>
#include <QPainter>

namespace vm {

ThumbnailDelegate::ThumbnailDelegate(ThumbnailCache* cache, QObject* parent)
    : QStyledItemDelegate(parent), cache_(cache) {}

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
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const QRect textRect(pictureRect.right() + 6, opt.rect.top(),
                         std::max(opt.rect.right() - pictureRect.right() - 8, 0),
                         opt.rect.height());
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter),
                      opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width()));
    painter->restore();

    QPixmap picture;
    switch (cache_->lookup(path, &picture)) {
    case ThumbnailCache::State::Ready: {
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
        const QRect r = pictureRect.adjusted(box.width() / 6, 1, -box.width() / 6, -1);
        painter->setPen(opt.palette.color(QPalette::Mid));
        painter->setBrush(opt.palette.color(QPalette::Window));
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

// The list view's side of the thumbnails.
namespace vm {

void FileListView::setThumbnailsShown(bool shown) {
    if (shown == delegate_->thumbnailsShown())
        return;
    delegate_->setThumbnailsShown(shown);
    if (shown) {
        thumbnails_->setBox(ThumbnailDelegate::boxFor(fontMetrics()));
        delegate_->setOnMissing([this] { scheduleThumbnails(); });
    } else {
        delegate_->setOnMissing({});
        thumbnails_->forget(); // pictures are read afresh when shown again
    }
    // Rows change height: the view measures them again, keeping the current row in view.
    doItemsLayout();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
    viewport()->update();
    emit thumbnailsShownChanged(shown);
}

bool FileListView::thumbnailsShown() const {
    return delegate_->thumbnailsShown();
}

void FileListView::scheduleThumbnails() {
    if (thumbnailsShown() && !thumbnailTimer_.isActive())
        thumbnailTimer_.start();
}

void FileListView::wantVisibleThumbnails() {
    FileListModel* list = fileList();
    if (!list || !thumbnailsShown() || list->rowCount() == 0) {
        thumbnails_->want({});
        return;
    }
    const int n = list->rowCount();
    const QModelIndex top = indexAt(QPoint(1, 1));
    const int first = top.isValid() ? top.row() : 0;
    const int rowHeight = std::max(sizeHintForRow(first), 1);
    const int page = viewport()->height() / rowHeight + 1;
    const int last = std::min(first + page, n - 1);
    // The rows in view first, then the next page down, then the page above.
    QStringList wanted;
    for (int r = first; r <= last; ++r)
        wanted << list->pathAt(r);
    for (int r = last + 1; r <= std::min(last + page, n - 1); ++r)
        wanted << list->pathAt(r);
    for (int r = first - 1; r >= std::max(first - page, 0); --r)
        wanted << list->pathAt(r);
    thumbnails_->want(wanted);
}

} // namespace vm
