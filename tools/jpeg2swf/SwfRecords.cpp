#include "SwfRecords.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace j2s {

void WriteRect(ByteWriter& out, const Rect& r) {
    const int bits =
        std::max({SignedBits(r.xMin), SignedBits(r.xMax), SignedBits(r.yMin), SignedBits(r.yMax)});
    BitWriter bw(out);
    bw.Unsigned(static_cast<uint32_t>(bits), 5);
    bw.Signed(r.xMin, bits);
    bw.Signed(r.xMax, bits);
    bw.Signed(r.yMin, bits);
    bw.Signed(r.yMax, bits);
}

namespace {
// A MATRIX field pair: UB[5] bit count, then both values in that many signed bits.
void WritePair(BitWriter& bw, int32_t a, int32_t b) {
    const int bits = std::max(SignedBits(a), SignedBits(b));
    bw.Unsigned(static_cast<uint32_t>(bits), 5);
    bw.Signed(a, bits);
    bw.Signed(b, bits);
}
} // namespace

void WriteMatrix(ByteWriter& out, const Matrix& m) {
    BitWriter bw(out);
    bw.Flag(m.hasScale);
    if (m.hasScale)
        WritePair(bw, m.scaleX, m.scaleY);
    bw.Flag(m.hasRotate);
    if (m.hasRotate)
        WritePair(bw, m.rotateSkew0, m.rotateSkew1);
    WritePair(bw, m.translateX, m.translateY);
}

namespace {

void CheckTagCode(uint16_t code) {
    if (code >= (1U << 10))
        throw std::invalid_argument("tag code out of range");
}

} // namespace

void WriteTagHeader(ByteWriter& out, uint16_t code, uint32_t length) {
    if (length >= 0x3F) {
        WriteLongTagHeader(out, code, length);
        return;
    }
    CheckTagCode(code);
    out.U16(static_cast<uint16_t>(code << 6 | length));
}

void WriteLongTagHeader(ByteWriter& out, uint16_t code, uint32_t length) {
    CheckTagCode(code);
    out.U16(static_cast<uint16_t>(code << 6 | 0x3F));
    out.U32(length);
}

void WriteFileAttributes(ByteWriter& out, uint32_t flags) {
    WriteTagHeader(out, tag::FileAttributes, 4);
    out.U32(flags);
}

void WriteSetBackgroundColor(ByteWriter& out, uint32_t rgb) {
    WriteTagHeader(out, tag::SetBackgroundColor, 3);
    out.U8(static_cast<uint8_t>(rgb >> 16));
    out.U8(static_cast<uint8_t>(rgb >> 8));
    out.U8(static_cast<uint8_t>(rgb));
}

void WriteShowFrame(ByteWriter& out) {
    WriteTagHeader(out, tag::ShowFrame, 0);
}

void WriteEnd(ByteWriter& out) {
    WriteTagHeader(out, tag::End, 0);
}

void WriteDoActionStop(ByteWriter& out) {
    WriteTagHeader(out, tag::DoAction, 2);
    out.U8(0x07); // ActionStop
    out.U8(0x00); // end of actions
}

void WriteDefineBitsJpeg2Head(ByteWriter& out, uint16_t bitmapId, uint32_t jpegSize) {
    if (jpegSize > 0xFFFFFFFFU - 2)
        throw std::invalid_argument("image too large for one tag");
    WriteLongTagHeader(out, tag::DefineBitsJPEG2, jpegSize + 2);
    out.U16(bitmapId);
}

namespace {

enum class Axis { Horizontal, Vertical };

// Straight edges along one axis, `delta` twips in all. One edge record holds at most a 17-bit
// delta (65535 twips, about 3276 pixels), so longer sides take several.
void StraightEdges(BitWriter& bw, Axis axis, int32_t delta) {
    constexpr int32_t kMaxDelta = 65535;
    while (delta != 0) {
        const int32_t step = std::clamp(delta, -kMaxDelta, kMaxDelta);
        const int bits = std::max(2, SignedBits(step));
        bw.Flag(true); // edge record
        bw.Flag(true); // straight
        bw.Unsigned(static_cast<uint32_t>(bits - 2), 4);
        bw.Flag(false); // not a general line
        bw.Flag(axis == Axis::Vertical);
        bw.Signed(step, bits);
        delta -= step;
    }
}

// The shape records of a rectangle in fill style 1 (the only one): a style change that moves to
// the top-left corner with the fill on the right of the edges, the edges clockwise on screen
// (right, down, left, up), the end of the shape.
void WriteFilledRectangle(ByteWriter& body, const Rect& area) {
    BitWriter bw(body);
    bw.Unsigned(1, 4); // fill index bits
    bw.Unsigned(0, 4); // line index bits
    bw.Flag(false);    // a style change
    bw.Flag(false);    // new styles
    bw.Flag(false);    // line style
    bw.Flag(true);     // fill style 1
    bw.Flag(false);    // fill style 0
    bw.Flag(true);     // move to
    const int moveBits = std::max(SignedBits(area.xMin), SignedBits(area.yMin));
    bw.Unsigned(static_cast<uint32_t>(moveBits), 5);
    bw.Signed(area.xMin, moveBits);
    bw.Signed(area.yMin, moveBits);
    bw.Unsigned(1, 1); // fill style 1
    StraightEdges(bw, Axis::Horizontal, area.xMax - area.xMin);
    StraightEdges(bw, Axis::Vertical, area.yMax - area.yMin);
    StraightEdges(bw, Axis::Horizontal, area.xMin - area.xMax);
    StraightEdges(bw, Axis::Vertical, area.yMin - area.yMax);
    bw.Flag(false); // end of shape
    bw.Unsigned(0, 5);
}

} // namespace

void WriteBitmapShape(ByteWriter& out, uint16_t shapeId, uint16_t bitmapId, int32_t x, int32_t y,
                      int32_t width, int32_t height) {
    const int32_t x0 = x * kTwipsPerPixel;
    const int32_t y0 = y * kTwipsPerPixel;
    // 20 twips per bitmap pixel.
    Matrix fill;
    fill.hasScale = true;
    fill.scaleX = fill.scaleY = kTwipsPerPixel << 16;
    fill.translateX = x0;
    fill.translateY = y0;
    WriteBitmapShape(out, shapeId, bitmapId,
                     Rect{x0, x0 + width * kTwipsPerPixel, y0, y0 + height * kTwipsPerPixel}, fill);
}

void WriteBitmapShape(ByteWriter& out, uint16_t shapeId, uint16_t bitmapId, const Rect& area,
                      const Matrix& fill) {
    ByteWriter body;
    body.U16(shapeId);
    WriteRect(body, area);

    // One fill style: the bitmap, clipped and smoothed.
    body.U8(1);
    body.U8(0x41);
    body.U16(bitmapId);
    WriteMatrix(body, fill);
    body.U8(0); // no line styles

    WriteFilledRectangle(body, area);

    WriteTagHeader(out, tag::DefineShape, static_cast<uint32_t>(body.Size()));
    out.Bytes(body.View());
}

void WritePlaceObject2(ByteWriter& out, uint8_t flags, uint16_t depth, uint16_t characterId) {
    if (flags & kPlaceHasMatrix)
        throw std::invalid_argument("PlaceObject2 with a matrix is not written here");
    const bool hasCharacter = flags & kPlaceHasCharacter;
    WriteTagHeader(out, tag::PlaceObject2, hasCharacter ? 5 : 3);
    out.U8(flags);
    out.U16(depth);
    if (hasCharacter)
        out.U16(characterId);
}

void WritePlaceObject2Alpha(ByteWriter& out, uint8_t flags, uint16_t depth, uint16_t characterId,
                            int32_t alpha) {
    if (flags & ~(kPlaceMove | kPlaceHasCharacter))
        throw std::invalid_argument("PlaceObject2 with alpha takes only move and character");
    ByteWriter body;
    body.U8(flags | kPlaceHasColorTransform);
    body.U16(depth);
    if (flags & kPlaceHasCharacter)
        body.U16(characterId);
    {
        // CXFORMWITHALPHA: multiply terms only, red, green and blue at 1.0 (256 in 8.8).
        constexpr int32_t kOne = 256;
        const int bits = std::max(SignedBits(kOne), SignedBits(alpha));
        BitWriter bw(body);
        bw.Flag(false); // add terms
        bw.Flag(true);  // multiply terms
        bw.Unsigned(static_cast<uint32_t>(bits), 4);
        bw.Signed(kOne, bits);
        bw.Signed(kOne, bits);
        bw.Signed(kOne, bits);
        bw.Signed(alpha, bits);
    }
    WriteTagHeader(out, tag::PlaceObject2, static_cast<uint32_t>(body.Size()));
    out.Bytes(body.View());
}

void WriteSolidRectShape(ByteWriter& out, uint16_t shapeId, const Rect& area, uint32_t rgb) {
    ByteWriter body;
    body.U16(shapeId);
    WriteRect(body, area);
    body.U8(1);    // one fill style
    body.U8(0x00); // solid
    body.U8(static_cast<uint8_t>(rgb >> 16));
    body.U8(static_cast<uint8_t>(rgb >> 8));
    body.U8(static_cast<uint8_t>(rgb));
    body.U8(0); // no line styles
    WriteFilledRectangle(body, area);
    WriteTagHeader(out, tag::DefineShape, static_cast<uint32_t>(body.Size()));
    out.Bytes(body.View());
}

void WriteActionGotoFrame(ByteWriter& out, uint16_t frame) {
    out.U8(0x81);
    out.U16(2);
    out.U16(frame);
}

void WriteActionPlay(ByteWriter& out) {
    out.U8(0x06);
}

void WriteActionStop(ByteWriter& out) {
    out.U8(0x07);
}

void WriteActionEnd(ByteWriter& out) {
    out.U8(0x00);
}

void WriteActionSetTarget(ByteWriter& out, const char* path) {
    const std::string_view p = path;
    out.U8(0x8B);
    out.U16(static_cast<uint16_t>(p.size() + 1));
    out.Bytes({reinterpret_cast<const uint8_t*>(p.data()), p.size()});
    out.U8(0);
}

void WriteEmptySprite(ByteWriter& out, uint16_t spriteId) {
    WriteTagHeader(out, tag::DefineSprite, 8);
    out.U16(spriteId);
    out.U16(1); // frames
    WriteShowFrame(out);
    WriteEnd(out);
}

void WritePlaceClipWithKeys(ByteWriter& out, uint16_t depth, uint16_t spriteId,
                            const std::vector<ButtonAction>& keys) {
    // CLIPEVENTFLAGS of SWF 6 and later, as a little-endian UI32: KeyPress is bit 17.
    constexpr uint32_t kKeyPress = 1U << 17;
    ByteWriter body;
    body.U8(0x80 | kPlaceHasCharacter); // has clip actions
    body.U16(depth);
    body.U16(spriteId);
    body.U16(0); // reserved
    body.U32(keys.empty() ? 0 : kKeyPress);
    for (const ButtonAction& k : keys) {
        body.U32(kKeyPress);
        body.U32(static_cast<uint32_t>(1 + k.actions.Size()));
        body.U8(k.key);
        body.Bytes(k.actions.View());
    }
    body.U32(0); // end of clip actions
    WriteTagHeader(out, tag::PlaceObject2, static_cast<uint32_t>(body.Size()));
    out.Bytes(body.View());
}

void WriteHitButton(ByteWriter& out, uint16_t buttonId, uint16_t hitShapeId,
                    const std::vector<ButtonAction>& actions) {
    ByteWriter body;
    body.U16(buttonId);
    body.U8(0); // not a menu button
    ByteWriter records;
    records.U8(0x08); // hit test state only
    records.U16(hitShapeId);
    records.U16(1);                 // depth within the button
    WriteMatrix(records, Matrix{}); // identity
    records.U8(0x00);               // CXFORMWITHALPHA without terms
    records.U8(0);                  // end of button records
    body.U16(static_cast<uint16_t>(actions.empty() ? 0 : 2 + records.Size())); // ActionOffset
    body.Bytes(records.View());
    for (size_t i = 0; i < actions.size(); ++i) {
        const ButtonAction& a = actions[i];
        const size_t size = 4 + a.actions.Size();
        body.U16(static_cast<uint16_t>(i + 1 < actions.size() ? size : 0));
        body.U8(a.click ? 0x08 : 0x00); // OverDownToOverUp: released over the button
        body.U8(static_cast<uint8_t>(a.key << 1));
        body.Bytes(a.actions.View());
    }
    WriteTagHeader(out, tag::DefineButton2, static_cast<uint32_t>(body.Size()));
    out.Bytes(body.View());
}

void WriteRemoveObject2(ByteWriter& out, uint16_t depth) {
    WriteTagHeader(out, tag::RemoveObject2, 2);
    out.U16(depth);
}

} // namespace j2s
