#pragma once
// A Flash movie read into a timeline: per frame the pictures on show (character, depth, matrix,
// colour transform) and the actions run there; the pictures (JPEG data kept where it lies in the
// movie), the shapes that show them, the invisible buttons and key clips that move the movie
// on, and the stream sound. Only what a slideshow is made of is read: anything else is refused
// with a line that names the part, and so is a movie that is cut, lies about a length, names a
// character it does not define or is too large to show.
//
// Plain C++: the movie is outside input, so every length is checked and every size capped.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vm {

// Why a movie cannot be shown: a part this player does not show, or a broken file.
class SwfError : public std::runtime_error {
public:
    enum class Kind { Unsupported, Broken };
    SwfError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The limits of what is shown: a larger movie is refused, not shown in part.
struct SwfLimits {
    static constexpr uint32_t kMaxStageSide = 8192;         // pixels
    static constexpr uint32_t kMaxPictureSide = 8191;       // pixels, as Flash Player 10
    static constexpr uint64_t kMaxPicturePixels = 16777215; // as Flash Player 10
    static constexpr uint32_t kMaxFrames = 65535;           // what the header can announce
    static constexpr uint64_t kMaxInflated = 3ULL << 30;    // a compressed movie, inflated
    static constexpr size_t kMaxPlacements = 1U << 22;      // display list entries in all
    static constexpr size_t kMaxActions = 1U << 22;         // action records in all
};

// A 2x3 matrix: x' = a x + c y + tx, y' = b x + d y + ty (twips, or bitmap pixels to twips).
struct SwfMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    SwfMatrix Then(const SwfMatrix& outer) const; // this one first, then `outer`
    bool operator==(const SwfMatrix&) const = default;
};

// Colour transform with alpha: value * mult / 256 + add, per channel R, G, B, A.
struct SwfColorTransform {
    std::array<int32_t, 4> mult{256, 256, 256, 256};
    std::array<int32_t, 4> add{0, 0, 0, 0};
    bool KeepsColours() const {
        return mult[0] == 256 && mult[1] == 256 && mult[2] == 256 && add[0] == 0 && add[1] == 0 &&
               add[2] == 0;
    }
    // The alpha it leaves of an opaque picture, 0..1.
    double Alpha() const;
    bool operator==(const SwfColorTransform&) const = default;
};

struct SwfRect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
    bool operator==(const SwfRect&) const = default;
};

struct SwfAction {
    enum class Op { Stop, Play, NextFrame, PreviousFrame, GotoFrame, TargetMain, TargetSelf };
    Op op = Op::Stop;
    uint32_t frame = 0; // GotoFrame, 0-based
    bool operator==(const SwfAction&) const = default;
};
using SwfActions = std::vector<SwfAction>;

struct SwfPicture {
    size_t offset = 0, length = 0; // the JPEG data (SOI..EOI) within the movie's bytes
    uint32_t width = 0, height = 0;
};

// A rectangle filled with a picture (through `fill`, picture pixels to twips) or a colour.
struct SwfShape {
    SwfRect area;
    uint16_t picture = 0; // a picture's character id, 0 for a solid fill
    SwfMatrix fill;
    uint32_t rgba = 0; // solid fill, 0xRRGGBBAA
};

// What a button or a key clip does: on a click (released over it) and/or a key (CondKeyPress
// code, 0 for none).
struct SwfEvent {
    bool click = false;
    uint8_t key = 0;
    SwfActions actions;
};

// A button: the shapes of its hit area (invisible unless they are also in its up state) and
// what it answers.
struct SwfButton {
    struct Part {
        uint16_t character = 0;
        SwfMatrix matrix;
        bool up = false, hit = false;
    };
    std::vector<Part> parts;
    std::vector<SwfEvent> events;
};

struct SwfPlaced {
    uint16_t depth = 0;
    uint16_t character = 0;
    SwfMatrix matrix;
    SwfColorTransform colour;
    uint32_t keyEvents = 0; // 1-based index into SwfMovie::clipKeys(), 0: none
    bool operator==(const SwfPlaced&) const = default;
};
// The display list of a frame, by depth from the bottom up.
using SwfDisplayList = std::vector<SwfPlaced>;

// A frame starting a sound of its own (StartSound): never a second copy over one that plays,
// `loops` times over.
struct SwfStartSound {
    uint16_t sound = 0;
    uint16_t loops = 1;
};

struct SwfFrame {
    std::shared_ptr<const SwfDisplayList> shown; // shared by frames that change nothing
    SwfActions actions;
    std::vector<SwfStartSound> startSounds;
    size_t soundOffset = 0, soundLength = 0; // this frame's MP3 data within the movie's bytes
    uint32_t soundSamples = 0;
};

struct SwfSound {
    uint32_t rate = 0; // samples a second
    bool stereo = false;
    uint32_t samplesPerFrame = 0;
    int32_t latencySeek = 0;
};

// A sound of its own (DefineSound): MP3 data that plays, once started, whatever the timeline
// does.
struct SwfEventSound {
    uint32_t rate = 0;
    bool stereo = false;
    uint32_t samples = 0;
    size_t offset = 0, length = 0; // the MP3 frames within the movie's bytes
};

// What the movie's header says.
struct SwfHeader {
    uint8_t version = 0;
    bool compressed = false;
    SwfRect stage;
    uint32_t stageWidth = 0, stageHeight = 0; // pixels, rounded up
    double rate = 0;                          // frames a second
    uint32_t frames = 0;
};

class SwfMovie {
public:
    enum class Character { None, Picture, Shape, Button, Clip, Sound };

    // Reads a movie from its bytes, the whole of it (a compressed one is inflated into a
    // temporary file, which its pictures are read from). Throws SwfError.
    static SwfMovie Read(std::vector<uint8_t> bytes);
    // Reads the movie file at `path`. The pictures stay in the file, which is kept open and read
    // when a picture is decoded. A compressed movie is inflated into a temporary file as far as
    // its first frame, then read on in the background while it plays. Throws SwfError, Broken
    // when the file cannot be read.
    static SwfMovie ReadFile(const std::string& path);

    SwfMovie(SwfMovie&&) noexcept;
    SwfMovie& operator=(SwfMovie&&) noexcept;
    ~SwfMovie();

    // Whether the movie is still read on in the background; what stopped it, when something
    // did (then it is not to be shown further: the frames after the last one read show that
    // one). Finish() waits for the whole movie and throws what stopped it.
    bool Reading() const;
    std::optional<SwfError> Failure() const;
    void Finish() const;

    uint32_t StageWidth() const { return header_.stageWidth; } // pixels, rounded up
    uint32_t StageHeight() const { return header_.stageHeight; }
    const SwfRect& Stage() const { return header_.stage; }
    double FrameRate() const { return header_.rate; } // frames a second, > 0
    uint32_t Background() const;                      // 0xRRGGBB
    uint8_t Version() const { return header_.version; }
    bool Compressed() const { return header_.compressed; }
    size_t FrameCount() const { return header_.frames; } // as the header announces them
    // A frame not read yet is waited for; the first FramesRead() are there at once.
    const SwfFrame& Frame(size_t i) const;
    size_t FramesRead() const;

    Character Kind(uint16_t id) const;
    const SwfPicture& Picture(uint16_t id) const;
    const SwfShape& Shape(uint16_t id) const;
    const SwfButton& Button(uint16_t id) const;
    const std::vector<SwfEvent>& ClipKeys(uint32_t index) const;
    // All the movie's pictures (waits for the whole movie).
    const std::map<uint16_t, SwfPicture>& Pictures() const;

    // The JPEG data of a picture; empty when the file no longer holds it (cut short since).
    std::vector<uint8_t> PictureData(uint16_t id) const;
    // Bytes of the movie other than its pictures' data (the sound, for one).
    std::span<const uint8_t> Bytes(size_t offset, size_t length) const;
    bool HasSound() const;
    const SwfSound& Sound() const;
    const SwfEventSound& EventSound(uint16_t id) const;
    // Every call is safe from several threads at once.

private:
    friend class SwfReader;
    friend class SwfMovieBuilder;
    struct Timeline; // what is read, and the reading of the rest
    explicit SwfMovie(std::unique_ptr<Timeline> t);
    SwfHeader header_;
    std::unique_ptr<Timeline> t_;
};

} // namespace vm
