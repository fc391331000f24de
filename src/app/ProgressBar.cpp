#include "ProgressBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace vm {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 10000);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void ProgressBar::setProgress(double value) {
    value_ = value;
    setValue(int(std::lround(std::clamp(value, 0.0, 100.0) * 100)));
}

void ProgressBar::setCaption(const QString& text) {
    caption_ = text;
    update();
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionProgressBar opt;
    initStyleOption(&opt);
    opt.textVisible = false; // some styles put the text beside the bar
    p.drawControl(QStyle::CE_ProgressBar, opt);

    // The part of the bar that is filled, where the caption takes the highlight's colour.
    const double span = double(maximum()) - double(minimum());
    const double done = span > 0 ? (double(value()) - double(minimum())) / span : 0;
    QRect filled = rect();
    filled.setWidth(int(std::lround(rect().width() * std::clamp(done, 0.0, 1.0))));
    if (layoutDirection() == Qt::RightToLeft)
        filled.moveRight(rect().right());

    p.save();
    p.setClipRegion(QRegion(rect()).subtracted(filled));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
    p.restore();
    if (!filled.isEmpty()) {
        p.save();
        p.setClipRect(filled);
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
        p.restore();
    }
}

} // namespace vm
