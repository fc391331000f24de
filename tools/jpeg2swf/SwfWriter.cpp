#include "SwfWriter.h"

#include "Failure.h"
#include "SwfRecords.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace j2s {

namespace {
// Depths: 1 the image, 2 the next one fading in, then per image its click button and its key
// clip.
uint16_t ControlDepth(uint32_t index) {
    return static_cast<uint16_t>(3 + 2 * index);
}
} // namespace

void SwfWriter::Begin(const MovieSettings& settings) {
    if (begun_)
        throw std::logic_error("Begin twice");
    if (settings.frameCount == 0 || settings.frameCount > 0xFFFF || settings.rate88 == 0)
        throw std::invalid_argument("bad frame count or rate");
    begun_ = true;
    settings_ = settings;
    tags_.U8(settings.compressed ? 'C' : 'F');
    tags_.U8('W');
    tags_.U8('S');
    tags_.U8(kSwfVersion);
    tags_.U32(0); // file length, patched by End()
    WriteRect(tags_, Rect{0, int32_t(settings.stageWidth) * kTwipsPerPixel, 0,
                          int32_t(settings.stageHeight) * kTwipsPerPixel});
    tags_.U16(settings.rate88);
    frameCountAt_ = tags_.Size();
    tags_.U16(static_cast<uint16_t>(settings.frameCount));
    WriteFileAttributes(tags_, 0); // no ActionScript 3, so a Stop action works
    WriteSetBackgroundColor(tags_, settings.background);
    if (settings.sound && settings.eventSound) {
        WriteEventSound(tags_, *settings.sound, nextId_++, settings.loops);
    } else if (settings.sound) {
        sound_.emplace(*settings.sound, settings.rate88);
        sound_->WriteHead(tags_);
    }
    if (settings.advance != Advance::Time) {
        hitShape_ = nextId_++;
        WriteSolidRectShape(tags_, hitShape_,
                            Rect{0, int32_t(settings.stageWidth) * kTwipsPerPixel, 0,
                                 int32_t(settings.stageHeight) * kTwipsPerPixel},
                            0x000000);
    }
    Emit();
}

void SwfWriter::AddImage(std::span<const uint8_t> jpeg, uint32_t width, uint32_t height,
                         uint32_t frames, ImageEnd end) {
    AddImage(jpeg, width, height, width, height, frames, end);
}

void SwfWriter::AddImage(std::span<const uint8_t> jpeg, uint32_t width, uint32_t height,
                         uint32_t viewWidth, uint32_t viewHeight, uint32_t frames, ImageEnd end) {
    if (!begun_ || ended_)
        throw std::logic_error("AddImage outside Begin/End");
    if (nextId_ > 0xFFFF - 4)
        throw Failure("too many images for one movie");
    if (length_ + jpeg.size() + 64 > 0xFFFFFFFFULL)
        throw Failure("the movie would be larger than 4 GB");
    const uint16_t bitmapId = nextId_++;
    const uint16_t shapeId = nextId_++;
    WriteDefineBitsJpeg2Head(tags_, bitmapId, static_cast<uint32_t>(jpeg.size()));
    lastImageAt_ = length_ + tags_.Size();
    Emit(jpeg);
    const int32_t x = (int32_t(settings_.stageWidth) - int32_t(viewWidth)) / 2;
    const int32_t y = (int32_t(settings_.stageHeight) - int32_t(viewHeight)) / 2;
    if (viewWidth == width && viewHeight == height) {
        WriteBitmapShape(tags_, shapeId, bitmapId, x, y, int32_t(width), int32_t(height));
    } else {
        // The bitmap stretched over the view; the shape only where the view meets the stage.
        const int64_t t = kTwipsPerPixel;
        Matrix fill;
        fill.hasScale = true;
        fill.scaleX = int32_t(std::llround(65536.0 * t * viewWidth / width));
        fill.scaleY = int32_t(std::llround(65536.0 * t * viewHeight / height));
        fill.translateX = int32_t(x * t);
        fill.translateY = int32_t(y * t);
        const Rect area{
            int32_t(std::max<int64_t>(0, x * t)),
            int32_t(std::min<int64_t>(settings_.stageWidth * t, (x + viewWidth) * t)),
            int32_t(std::max<int64_t>(0, y * t)),
            int32_t(std::min<int64_t>(settings_.stageHeight * t, (y + viewHeight) * t))};
        WriteBitmapShape(tags_, shapeId, bitmapId, area, fill);
    }
    Place(shapeId, frames, end);
}

void SwfWriter::Place(uint16_t shapeId, uint32_t frames, ImageEnd end) {
    if (frames == 0 || framesWritten_ + pendingFade_ + frames > settings_.frameCount)
        throw std::logic_error("more frames than the header announces");
    if (settings_.fadeFrames >= frames)
        throw std::logic_error("a crossfade as long as the image");
    if (!placed_)
        firstShape_ = shapeId;
    const uint32_t index = images_++;
    FadeInto(shapeId);
    uint16_t buttonId = 0;
    std::vector<ButtonAction> keys;
    if (settings_.advance != Advance::Time)
        buttonId = DefineAdvanceButton(index, settings_.frameCount / frames, frames, keys);
    // The first image is placed at depth 1; each later one replaces it there.
    WritePlaceObject2(tags_, placed_ ? (kPlaceMove | kPlaceHasCharacter) : kPlaceHasCharacter, 1,
                      shapeId);
    placed_ = true;
    if (faded_) {
        WriteRemoveObject2(tags_, 2);
        faded_ = false;
    }
    // The image's button over the pictures (none where a click has nowhere to go), and its
    // keys on a clip (key events of clips reach more players than a button's keys), in place of
    // those before. Each has a depth of its own: a player going back to an earlier image keeps
    // what it already shows at a depth used there, with the events it was placed with.
    if (settings_.advance != Advance::Time) {
        if (index > 0) {
            if (buttonShown_)
                WriteRemoveObject2(tags_, ControlDepth(index - 1));
            WriteRemoveObject2(tags_, ControlDepth(index - 1) + 1);
        }
        if (buttonId)
            WritePlaceObject2(tags_, kPlaceHasCharacter, ControlDepth(index), buttonId);
        buttonShown_ = buttonId != 0;
        const uint16_t clipId = nextId_++;
        WriteEmptySprite(tags_, clipId);
        WritePlaceClipWithKeys(tags_, ControlDepth(index) + 1, clipId, keys);
    }
    // The last frames of a crossfade wait for the next image; a stop ends the show on this one.
    if (settings_.fadeFrames > 0 && end == ImageEnd::Continue) {
        pendingFade_ = settings_.fadeFrames;
        frames -= pendingFade_;
    }
    for (uint32_t f = 0; f < frames; ++f) {
        // Advanced by the viewer, each image waits on its last frame before any fade.
        if ((end == ImageEnd::StopMovie || settings_.advance == Advance::Click) && f + 1 == frames)
            WriteDoActionStop(tags_);
        ShowFrame();
    }
    framesWritten_ += frames;
    Emit();
}

void SwfWriter::FadeInto(uint16_t shapeId) {
    const uint32_t n = pendingFade_;
    for (uint32_t f = 1; f <= n; ++f) {
        const auto alpha = static_cast<int32_t>((256 * f + (n + 1) / 2) / (n + 1));
        WritePlaceObject2Alpha(tags_, f == 1 ? kPlaceHasCharacter : kPlaceMove, 2, shapeId, alpha);
        ShowFrame();
    }
    faded_ = n > 0;
    framesWritten_ += n;
    pendingFade_ = 0;
}

uint16_t SwfWriter::DefineAdvanceButton(uint32_t index, uint32_t count, uint32_t frames,
                                        std::vector<ButtonAction>& keys) {
    const bool click = settings_.advance == Advance::Click;
    const uint32_t last = count - 1;
    // Where image j starts, and (advanced by clicks) the frame it waits on: its last before the
    // fade into the next; the last image of a show that stops has no fade.
    const auto Start = [&](uint32_t j) { return j * frames; };
    const auto Hold = [&](uint32_t j) {
        const uint32_t fade = j == last && !settings_.loops ? 0 : settings_.fadeFrames;
        return j * frames + frames - fade - 1;
    };
    // The frame to go to and whether to play on from there.
    struct Jump {
        uint32_t frame;
        bool play;
    };
    std::optional<Jump> ahead, back;
    if (index < last || settings_.loops) {
        if (click) // on into the fade, or the next image, which then waits
            ahead = Jump{(Hold(index) + 1) % settings_.frameCount, true};
        else
            ahead = Jump{index < last ? Start(index + 1) : 0, true};
    }
    if (index > 0 || settings_.loops) {
        const uint32_t j = index > 0 ? index - 1 : last;
        back = click ? Jump{Hold(j), false} : Jump{Start(j), true};
    }
    const Jump first = click ? Jump{Hold(0), false} : Jump{0, true};
    const Jump final = click ? Jump{Hold(last), false} : Jump{Start(last), true};

    // The actions that go to `to`; a clip's act on the main timeline.
    const auto Go = [](const Jump& to, bool fromClip) {
        ByteWriter a;
        if (fromClip)
            WriteActionSetTarget(a, "/");
        WriteActionGotoFrame(a, static_cast<uint16_t>(to.frame));
        if (to.play)
            WriteActionPlay(a);
        else
            WriteActionStop(a);
        if (fromClip)
            WriteActionSetTarget(a, "");
        WriteActionEnd(a);
        return a;
    };
    const auto AddKey = [&](uint8_t keyCode, const Jump& to) {
        keys.push_back(ButtonAction{false, keyCode, Go(to, true)});
    };
    std::vector<ButtonAction> actions;
    if (ahead) {
        actions.push_back(ButtonAction{true, 0, Go(*ahead, false)});
        for (uint8_t k : {key::Space, key::Right, key::Down, key::PageDown})
            AddKey(k, *ahead);
    }
    if (back)
        for (uint8_t k : {key::Left, key::Up, key::PageUp})
            AddKey(k, *back);
    AddKey(key::Home, first);
    AddKey(key::End, final);
    if (actions.empty())
        return 0;
    const uint16_t buttonId = nextId_++;
    WriteHitButton(tags_, buttonId, hitShape_, actions);
    return buttonId;
}

void SwfWriter::End() {
    if (!begun_ || ended_)
        throw std::logic_error("End outside Begin");
    if (pendingFade_ > 0) {
        // Looping: the last image fades into the first, which the next round starts with. A
        // single image has nothing to fade into.
        if (images_ > 1)
            FadeInto(firstShape_);
        else
            for (; pendingFade_ > 0; --pendingFade_, ++framesWritten_)
                ShowFrame();
    }
    if (framesWritten_ != settings_.frameCount)
        throw std::logic_error("fewer frames than the header announces");
    ended_ = true;
    WriteEnd(tags_);
    Emit();
    ByteWriter len;
    len.U32(static_cast<uint32_t>(length_));
    sink_.PatchHeader(4, len.View());
    sink_.Finish();
}

void SwfWriter::EndEarly() {
    if (!begun_ || ended_ || settings_.compressed || framesWritten_ == 0)
        throw std::logic_error("EndEarly outside an uncompressed movie with images");
    ByteWriter count;
    count.U16(static_cast<uint16_t>(framesWritten_ + pendingFade_));
    sink_.PatchHeader(frameCountAt_, count.View());
    settings_.frameCount = framesWritten_ + pendingFade_;
    End();
}

void SwfWriter::ShowFrame() {
    if (sound_)
        sound_->WriteNext(tags_);
    WriteShowFrame(tags_);
}

void SwfWriter::Emit(std::span<const uint8_t> payload) {
    sink_.Write(tags_.View(), payload);
    length_ += tags_.Size() + payload.size();
    tags_.Clear();
}

} // namespace j2s
