#pragma once
// SWF records and tags, one routine each. Lengths in twips (20 per pixel).

#include "ByteWriter.h"

#include <cstdint>
#include <vector>

namespace j2s {

constexpr int kTwipsPerPixel = 20;

namespace tag {
constexpr uint16_t End = 0;
constexpr uint16_t ShowFrame = 1;
constexpr uint16_t DefineShape = 2;
constexpr uint16_t SetBackgroundColor = 9;
constexpr uint16_t DoAction = 12;
constexpr uint16_t DefineSound = 14;
constexpr uint16_t StartSound = 15;
constexpr uint16_t SoundStreamBlock = 19;
constexpr uint16_t DefineBitsJPEG2 = 21;
constexpr uint16_t PlaceObject2 = 26;
constexpr uint16_t RemoveObject2 = 28;
constexpr uint16_t DefineButton2 = 34;
constexpr uint16_t DefineSprite = 39;
constexpr uint16_t SoundStreamHead2 = 45;
constexpr uint16_t FileAttributes = 69;
} // namespace tag

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
};

struct Matrix {
    bool hasScale = false;
    int32_t scaleX = 0, scaleY = 0; // 16.16 fixed point
    bool hasRotate = false;
    int32_t rotateSkew0 = 0, rotateSkew1 = 0; // 16.16 fixed point
    int32_t translateX = 0, translateY = 0;   // twips
};

void WriteRect(ByteWriter& out, const Rect& r);
void WriteMatrix(ByteWriter& out, const Matrix& m);

// Short form when length < 63, long form otherwise.
void WriteTagHeader(ByteWriter& out, uint16_t code, uint32_t length);
// Always the long form (for tags whose readers expect it whatever their length).
void WriteLongTagHeader(ByteWriter& out, uint16_t code, uint32_t length);

void WriteFileAttributes(ByteWriter& out, uint32_t flags);
void WriteSetBackgroundColor(ByteWriter& out, uint32_t rgb);
void WriteShowFrame(ByteWriter& out);
void WriteEnd(ByteWriter& out);
void WriteDoActionStop(ByteWriter& out);

// Tag header and character id of a DefineBitsJPEG2 whose image data (jpegSize bytes) follows.
void WriteDefineBitsJpeg2Head(ByteWriter& out, uint16_t bitmapId, uint32_t jpegSize);

// A rectangle of width x height pixels at (x, y) filled with the bitmap, one bitmap pixel per
// stage pixel, clipped and smoothed.
void WriteBitmapShape(ByteWriter& out, uint16_t shapeId, uint16_t bitmapId, int32_t x, int32_t y,
                      int32_t width, int32_t height);
// A rectangle (`area`, twips) filled with the bitmap through `fill` (bitmap pixels to twips),
// clipped and smoothed.
void WriteBitmapShape(ByteWriter& out, uint16_t shapeId, uint16_t bitmapId, const Rect& area,
                      const Matrix& fill);

// PlaceObject2 flags.
constexpr uint8_t kPlaceMove = 0x01;
constexpr uint8_t kPlaceHasCharacter = 0x02;
constexpr uint8_t kPlaceHasMatrix = 0x04;
constexpr uint8_t kPlaceHasColorTransform = 0x08;

void WritePlaceObject2(ByteWriter& out, uint8_t flags, uint16_t depth, uint16_t characterId);
// A PlaceObject2 (flags: kPlaceMove and/or kPlaceHasCharacter) whose colour transform keeps the
// colours and multiplies the alpha by alpha/256.
void WritePlaceObject2Alpha(ByteWriter& out, uint8_t flags, uint16_t depth, uint16_t characterId,
                            int32_t alpha);
void WriteRemoveObject2(ByteWriter& out, uint16_t depth);

// A rectangle (twips) filled with a solid colour.
void WriteSolidRectShape(ByteWriter& out, uint16_t shapeId, const Rect& area, uint32_t rgb);

// Action records (each list ends with WriteActionEnd).
void WriteActionGotoFrame(ByteWriter& out, uint16_t frame); // 0-based
void WriteActionPlay(ByteWriter& out);
void WriteActionStop(ByteWriter& out);
void WriteActionEnd(ByteWriter& out);
// Makes the following actions act on the movie clip at `path` ("/" the main timeline; "" back to
// the clip whose actions run).
void WriteActionSetTarget(ByteWriter& out, const char* path);

// What a button answers: a click (released over it) and/or a key (its CondKeyPress code, 0 for
// none), with the actions to run (ending with WriteActionEnd).
struct ButtonAction {
    bool click = false;
    uint8_t key = 0;
    ByteWriter actions;
};
// Key codes of CondKeyPress.
namespace key {
constexpr uint8_t Left = 1, Right = 2, Home = 3, End = 4, Up = 14, Down = 15, PageUp = 16,
                  PageDown = 17, Space = 32;
} // namespace key

// A DefineButton2 whose only state is its hit area, the shape `hitShapeId`: invisible, it answers
// clicks over that shape and the keys of `actions`.
void WriteHitButton(ByteWriter& out, uint16_t buttonId, uint16_t hitShapeId,
                    const std::vector<ButtonAction>& actions);

// An empty movie clip of one frame.
void WriteEmptySprite(ByteWriter& out, uint16_t spriteId);

// Places the movie clip `spriteId` at `depth` with a key press event (onClipEvent(keyPress)) per
// ButtonAction's key (their `click` is ignored).
void WritePlaceClipWithKeys(ByteWriter& out, uint16_t depth, uint16_t spriteId,
                            const std::vector<ButtonAction>& keys);

} // namespace j2s
