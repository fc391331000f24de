#pragma once
// Draws the list's rows. With thumbnails off it draws exactly what the plain item delegate
// draws; with them on, each row is about two text lines high and shows its picture, or a
// plain placeholder, before the path.

#include <QStyledItemDelegate>
#include <functional>

namespace vm {

class ThumbnailCache;

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ThumbnailDelegate(ThumbnailCache* cache, QObject* parent = nullptr);

    void setThumbnailsShown(bool shown) { shown_ = shown; }
    bool thumbnailsShown() const { return shown_; }
    // Called when a row is drawn whose picture is not there yet.
    void setOnMissing(std::function<void()> onMissing) { onMissing_ = std::move(onMissing); }

    // The box a picture fits in for a font: two lines high, half as wide again.
    static QSize boxFor(const QFontMetrics& metrics);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ThumbnailCache* cache_;
    bool shown_ = false;
    std::function<void()> onMissing_;
};

} // namespace vm
