#pragma once
// How the window's frames are drawn.

#include <QProxyStyle>

namespace vm {

// Frames draw their border only, with no shade of their own, so the options and the label
// inside them stand on the frame's colour like everything else on the window. A caption sits
// a little in from the left on the top line, which stops on both sides of it.
class FrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    static constexpr int CaptionIndent = 6;
    static constexpr int CaptionGap = 2;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

} // namespace vm
