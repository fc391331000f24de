#pragma once
// Writes a slideshow movie to a sink, one image at a time: header, FileAttributes,
// SetBackgroundColor (and the head of a stream sound), then per image DefineBitsJPEG2 + DefineShape
// + PlaceObject2 at depth 1 and its ShowFrames, and End. The file length is patched into the header
// at the end. With a crossfade, the last frames of each image show the next one at depth 2 over it,
// its alpha stepped up a frame at a time; the next image then replaces it at depth 1 and depth 2 is
// cleared. Those frames are written once the next image is known (or, looping, at the end with
// the first image).

#include "ByteWriter.h"
#include "OutputSink.h"
#include "SoundTrack.h"
#include "SwfRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace j2s {

// Version 10: the 8.8 frame rate's fraction byte (8+), FileAttributes (8+), smoothed bitmap fills
// (8+), and the bitmap limits images are fitted to (8191 a side, 16,777,215 pixels: player 10+).
constexpr uint8_t kSwfVersion = 10;

// What follows an image's frames: the next image (or the start again), or a stop.
enum class ImageEnd { Continue, StopMovie };

// How the show goes from image to image: by time alone; by the viewer alone (each image waits for
// a click or a key); or by time, a click or key skipping ahead or back at once.
enum class Advance { Time, Click, Both };

struct MovieSettings {
    bool compressed = false; // "CWS": the sink must compress everything after byte 8
    uint32_t stageWidth = 0, stageHeight = 0; // pixels
    uint16_t rate88 = 0;
    uint32_t frameCount = 0;
    uint32_t background = 0xFFFFFF;
    uint32_t fadeFrames = 0; // crossfade: the frames of each image that show the next fading in
    Advance advance = Advance::Time;
    bool loops = true; // the show starts again after the last image (for the keys' targets)
    const SoundTrack* sound = nullptr; // streamed with the frames, one block a frame, if any
    bool eventSound = false; // the sound plays on its own from the first frame, not streamed
};

class SwfWriter {
public:
    explicit SwfWriter(OutputSink& sink) : sink_(sink) {}

    void Begin(const MovieSettings& settings);
    // Defines the image (jpeg: SOI..EOI), centres it on the stage and shows it for `frames`
    // frames; with ImageEnd::StopMovie, the last of them stops the movie.
    void AddImage(std::span<const uint8_t> jpeg, uint32_t width, uint32_t height, uint32_t frames,
                  ImageEnd end);
    // The same, the image scaled to viewWidth x viewHeight pixels, centred; what falls outside
    // the stage is cut off.
    void AddImage(std::span<const uint8_t> jpeg, uint32_t width, uint32_t height,
                  uint32_t viewWidth, uint32_t viewHeight, uint32_t frames, ImageEnd end);
    void End();
    // Ends a movie that shows fewer images than Begin() announced: the header's frame count
    // becomes the frames written. Uncompressed movies only (a compressed one's count is deflated
    // with the rest).
    void EndEarly();

    // Where the JPEG data of the image added last lies in the movie as written uncompressed.
    uint64_t LastImageAt() const { return lastImageAt_; }

private:
    void Place(uint16_t shapeId, uint32_t frames, ImageEnd end);
    // The frames left of the image before: `shapeId` fading in over it.
    void FadeInto(uint16_t shapeId);
    // Defines the invisible button over the stage that takes image `index` (of `count`, each
    // `frames` frames) ahead on a click; returns its id, 0 when a click there has nowhere to go
    // and no button is defined. `keys` receives what each key does
    // there, for the key events of the clip placed with the image.
    uint16_t DefineAdvanceButton(uint32_t index, uint32_t count, uint32_t frames,
                                 std::vector<ButtonAction>& keys);
    // Ends a frame: its sound block, if the sound reaches it, and ShowFrame.
    void ShowFrame();
    void Emit(std::span<const uint8_t> payload = {});

    OutputSink& sink_;
    MovieSettings settings_;
    ByteWriter tags_;
    uint64_t length_ = 0;
    uint64_t lastImageAt_ = 0;
    size_t frameCountAt_ = 0; // offset of the header's frame count
    uint32_t framesWritten_ = 0;
    std::optional<SoundBlocks> sound_;
    uint16_t nextId_ = 1;
    bool placed_ = false;
    uint16_t firstShape_ = 0;
    uint16_t hitShape_ = 0; // the stage-sized hit area of the advance buttons
    uint32_t images_ = 0;
    uint32_t pendingFade_ = 0; // fade frames of the image added last, still to be written
    bool faded_ = false;       // depth 2 holds the image that faded in
    bool buttonShown_ = false; // the image added last has a click button
    bool begun_ = false, ended_ = false;
};

} // namespace j2s
