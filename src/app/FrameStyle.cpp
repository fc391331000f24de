#include "FrameStyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace vm {

QRect FrameStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                 SubControl sub, const QWidget* widget) const {
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control == CC_GroupBox && sub == SC_GroupBoxLabel)
        r.translate(CaptionIndent, 0);
    return r;
}

void FrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QRect r = option->rect.adjusted(0, 0, -1, -1);
    QRect caption;
    if (const auto* box = qobject_cast<const QGroupBox*>(widget); box && !box->title().isEmpty()) {
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.textAlignment = box->alignment();
        opt.subControls = SC_GroupBoxFrame | SC_GroupBoxLabel;
        caption = subControlRect(CC_GroupBox, &opt, SC_GroupBoxLabel, box);
    }
    const int top = caption.isEmpty() ? r.top() : std::max(r.top(), caption.center().y());
    painter->save();
    painter->setPen(option->palette.color(QPalette::Mid));
    painter->drawLine(r.left(), top, r.left(), r.bottom());
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->drawLine(r.right(), top, r.right(), r.bottom());
    if (caption.isEmpty()) {
        painter->drawLine(r.left(), top, r.right(), top);
    } else {
        painter->drawLine(r.left(), top, caption.left() - CaptionGap, top);
        painter->drawLine(caption.right() + CaptionGap, top, r.right(), top);
    }
    painter->restore();
}

} // namespace vm
