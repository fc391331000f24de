#include "SwfMovie.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <turbojpeg.h>
#include <unistd.h>
#include <zlib.h>

namespace vm {

SwfMatrix SwfMatrix::Then(const SwfMatrix& o) const {
    SwfMatrix r;
    r.a = o.a * a + o.c * b;
    r.b = o.b * a + o.d * b;
    r.c = o.a * c + o.c * d;
    r.d = o.b * c + o.d * d;
    r.tx = o.a * tx + o.c * ty + o.tx;
    r.ty = o.b * tx + o.d * ty + o.ty;
    return r;
}

double SwfColorTransform::Alpha() const {
    return std::clamp((255.0 * mult[3] / 256.0 + add[3]) / 255.0, 0.0, 1.0);
}

namespace {

[[noreturn]] void Unsupported(const std::string& what) {
    throw SwfError(SwfError::Kind::Unsupported, what);
}
[[noreturn]] void Broken(const std::string& what) {
    throw SwfError(SwfError::Kind::Broken, what);
}

// Reading past the end of a record; the tag loop names the tag.
struct Overrun {};

// Little-endian bytes and most-significant-first bit fields over a checked span.
class Bits {
public:
    explicit Bits(std::span<const uint8_t> d) : d_(d) {}

    size_t Pos() const { return pos_; }
    size_t Left() const { return d_.size() - pos_; }
    bool AtEnd() const { return pos_ >= d_.size(); }
    void Align() {
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
    }
    void Need(size_t n) const {
        if (n > Left())
            throw Overrun{};
    }
    uint8_t U8() {
        Align();
        Need(1);
        return d_[pos_++];
    }
    uint16_t U16() {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | static_cast<uint32_t>(U16()) << 16;
    }
    void Skip(size_t n) {
        Align();
        Need(n);
        pos_ += n;
    }
    std::span<const uint8_t> Take(size_t n) {
        Align();
        Need(n);
        const auto s = d_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    uint32_t UB(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            Need(1);
            v = v << 1 | ((d_[pos_] >> (7 - bit_)) & 1U);
            if (++bit_ == 8) {
                bit_ = 0;
                ++pos_;
            }
        }
        return v;
    }
    int32_t SB(int n) {
        if (n == 0)
            return 0;
        const uint32_t v = UB(n);
        const uint32_t sign = 1U << (n - 1);
        return static_cast<int32_t>((v ^ sign) - sign);
    }
    bool Flag() { return UB(1) != 0; }
    // A NUL-terminated string.
    std::string String() {
        Align();
        std::string s;
        for (;;) {
            const uint8_t c = U8();
            if (c == 0)
                return s;
            s.push_back(static_cast<char>(c));
        }
    }

private:
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
    int bit_ = 0;
};

SwfRect ReadRect(Bits& in) {
    in.Align();
    const int n = static_cast<int>(in.UB(5));
    SwfRect r;
    r.xMin = in.SB(n);
    r.xMax = in.SB(n);
    r.yMin = in.SB(n);
    r.yMax = in.SB(n);
    in.Align();
    return r;
}

SwfMatrix ReadMatrix(Bits& in) {
    in.Align();
    SwfMatrix m;
    if (in.Flag()) {
        const int n = static_cast<int>(in.UB(5));
        m.a = in.SB(n) / 65536.0;
        m.d = in.SB(n) / 65536.0;
    }
    if (in.Flag()) {
        const int n = static_cast<int>(in.UB(5));
        m.b = in.SB(n) / 65536.0;
        m.c = in.SB(n) / 65536.0;
    }
    const int n = static_cast<int>(in.UB(5));
    m.tx = in.SB(n);
    m.ty = in.SB(n);
    in.Align();
    return m;
}

SwfColorTransform ReadColorTransform(Bits& in, bool withAlpha) {
    in.Align();
    SwfColorTransform t;
    const bool add = in.Flag();
    const bool mult = in.Flag();
    const int n = static_cast<int>(in.UB(4));
    const int channels = withAlpha ? 4 : 3;
    if (mult)
        for (int i = 0; i < channels; ++i)
            t.mult[i] = in.SB(n);
    if (add)
        for (int i = 0; i < channels; ++i)
            t.add[i] = in.SB(n);
    in.Align();
    return t;
}

std::string Hex(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s = "0x";
    s += digits[(v >> 4) & 15];
    s += digits[v & 15];
    return s;
}

// The name of a tag this player does not show, by what it holds.
std::string UnsupportedTagPart(uint16_t code) {
    switch (code) {
    case 72:
    case 82:
    case 76:
        return "ActionScript 3 program code";
    case 59:
        return "ActionScript program code (clip initialisation)";
    case 10:
    case 48:
    case 75:
    case 13:
    case 62:
    case 73:
    case 88:
    case 91:
    case 11:
    case 33:
    case 37:
    case 74:
        return "text";
    case 60:
    case 61:
        return "video";
    case 46:
    case 84:
        return "vector art (shape morphing)";
    case 89:
    case 17:
        return "sound effects (event sounds)";
    case 6:
        return "pictures stored as JPEG with shared tables";
    case 20:
    case 36:
        return "pictures stored without loss (lossless bitmaps)";
    case 35:
    case 90:
        return "pictures with a transparency mask";
    case 4:
    case 5:
        return "the placements of Flash 1 movies";
    case 7:
    case 23:
        return "the buttons of Flash 1 movies";
    case 70:
        return "filters and blend modes";
    case 57:
    case 71:
        return "parts loaded from other movies";
    case 18:
    case 45:
        return "sound in a form other than MP3";
    default:
        return "a part of unknown kind (tag " + std::to_string(code) + ")";
    }
}

const char* TagName(uint16_t code) {
    switch (code) {
    case 1:
        return "ShowFrame";
    case 2:
        return "DefineShape";
    case 9:
        return "SetBackgroundColor";
    case 12:
        return "DoAction";
    case 19:
        return "SoundStreamBlock";
    case 21:
        return "DefineBitsJPEG2";
    case 22:
        return "DefineShape2";
    case 26:
        return "PlaceObject2";
    case 28:
        return "RemoveObject2";
    case 32:
        return "DefineShape3";
    case 34:
        return "DefineButton2";
    case 39:
        return "DefineSprite";
    case 45:
        return "SoundStreamHead2";
    case 69:
        return "FileAttributes";
    case 83:
        return "DefineShape4";
    default:
        return "a tag";
    }
}

// Tags that change nothing on show.
bool Harmless(uint16_t code) {
    switch (code) {
    case 8:  // JPEGTables (used only by DefineBits, refused)
    case 24: // Protect
    case 40: // NameCharacter
    case 41: // ProductInfo
    case 43: // FrameLabel
    case 56: // ExportAssets
    case 58: // EnableDebugger
    case 63: // DebugID
    case 64: // EnableDebugger2
    case 65: // ScriptLimits
    case 66: // SetTabIndex
    case 77: // Metadata
    case 78: // DefineScalingGrid
    case 86: // DefineSceneAndFrameLabelData
        return true;
    default:
        return false;
    }
}

class Inflater;

} // namespace

class SwfMovieFile;
class SwfReader;

struct SwfMovie::Timeline {
    ~Timeline();
    Character Kind(uint16_t id) const; // the lock held, or on the reading thread

    // Fixed once the header is read.
    std::shared_ptr<const void> keep;         // owns what data points into
    std::span<const uint8_t> data;            // the whole movie, uncompressed, header included
    std::shared_ptr<const SwfMovieFile> file; // the pictures' data, when not in data
    SwfHeader header;

    // What is read so far, grown under the lock while the rest is read.
    mutable std::mutex mutex;
    mutable std::condition_variable grown;
    uint32_t background = 0xFFFFFF;
    std::deque<SwfFrame> frames;
    std::map<uint16_t, SwfPicture> pictures;
    std::map<uint16_t, SwfShape> shapes;
    std::map<uint16_t, SwfButton> buttons;
    std::map<uint16_t, bool> clips;
    std::map<uint16_t, SwfEventSound> sounds;
    std::deque<std::vector<SwfEvent>> clipKeys;
    SwfSound sound;
    bool done = false;
    std::optional<SwfError> failure;

    // The reading of the rest, in the background.
    std::unique_ptr<SwfReader> reader;
    std::atomic<bool> stop = false;
    std::thread thread;
};

class SwfReader {
public:
    // Reads from `m.data`, filling `pages` (when given: the movie is not all in memory) from
    // the file first, after `inflater` has inflated that far into it (for a compressed movie).
    SwfReader(SwfMovie::Timeline& m, uint8_t* pages = nullptr, int fd = -1,
              std::unique_ptr<Inflater> inflater = nullptr);
    ~SwfReader();
    void ReadHeader();
    // Reads on until the timeline holds `frames` frames; true when the whole movie is read (and
    // checked), false when `stop` was set or the frames were reached before.
    bool ReadOn(size_t frames, const std::atomic<bool>* stop = nullptr);

private:
    bool NextTag();
    void Fill(size_t at, size_t n);
    void FillBody(uint16_t code, size_t at, size_t length);
    void Tag(uint16_t code, Bits body, size_t bodyAt);
    void DefineShape(uint16_t code, Bits& in);
    void DefinePicture(Bits& in, size_t bodyAt, size_t length);
    void DefineButton2(Bits& in);
    void DefineSprite(Bits& in);
    void PlaceObject2(Bits& in);
    void Remove(uint16_t depth);
    void SoundStreamHead(Bits& in);
    void DefineSound(Bits& in, size_t bodyAt);
    void StartSound(Bits& in);
    void ShowFrame();
    SwfActions Actions(Bits& in, size_t length);
    std::vector<SwfEvent> ClipEvents(Bits& in);
    void Define(uint16_t id, SwfMovie::Character kind);
    void Count(size_t& counter, size_t n, size_t cap, const char* what);

    SwfMovie::Timeline& m_;
    uint8_t* const pages_;
    const int fd_;
    const std::unique_ptr<Inflater> inflater_;
    size_t at_ = 0; // the next tag
    bool ended_ = false;
    SwfDisplayList list_;
    bool changed_ = true;
    std::shared_ptr<const SwfDisplayList> last_;
    SwfFrame frame_;
    size_t placements_ = 0, actions_ = 0;
};

void SwfReader::Count(size_t& counter, size_t n, size_t cap, const char* what) {
    counter += n;
    if (counter > cap)
        Unsupported(std::string("more ") + what + " than this player holds");
}

void SwfReader::Define(uint16_t id, SwfMovie::Character kind) {
    if (m_.Kind(id) != SwfMovie::Character::None)
        Broken("the character " + std::to_string(id) + " is defined twice");
    if (kind == SwfMovie::Character::Clip)
        m_.clips[id] = true;
}

void SwfReader::ReadHeader() {
    Fill(0, std::min<size_t>(m_.data.size(), 8 + 17 + 4));
    SwfHeader& h = m_.header;
    Bits in(m_.data);
    in.Skip(8);
    try {
        h.stage = ReadRect(in);
        const uint16_t rate = in.U16();
        h.frames = in.U16();
        // 0 means "as fast as it can" to Flash; a steady 60 here.
        h.rate = rate == 0 ? 60.0 : rate / 256.0;
    } catch (const Overrun&) {
        Broken("it is cut short in its header");
    }
    at_ = in.Pos();
    const SwfRect& s = h.stage;
    const int64_t width = int64_t(s.xMax) - s.xMin, height = int64_t(s.yMax) - s.yMin;
    if (width <= 0 || height <= 0)
        Broken("its stage has no area");
    h.stageWidth = static_cast<uint32_t>((width + 19) / 20);
    h.stageHeight = static_cast<uint32_t>((height + 19) / 20);
    if (h.stageWidth > SwfLimits::kMaxStageSide || h.stageHeight > SwfLimits::kMaxStageSide)
        Unsupported("a stage of " + std::to_string(h.stageWidth) + " x " +
                    std::to_string(h.stageHeight) + " pixels (at most " +
                    std::to_string(SwfLimits::kMaxStageSide) + " a side)");
    if (h.frames == 0)
        Broken("it announces no frames");
}

// Reads the next tag into the timeline; false at the end of the movie (its end tag, its
// length, or its frames: those past the announced count are not played).
bool SwfReader::NextTag() {
    if (ended_ || at_ >= m_.data.size() || m_.frames.size() >= m_.header.frames)
        return false;
    const size_t at = at_;
    Fill(at, std::min<size_t>(6, m_.data.size() - at));
    Bits in(m_.data.subspan(at));
    uint16_t code = 0;
    size_t length = 0;
    try {
        const uint16_t head = in.U16();
        code = head >> 6;
        length = head & 0x3F;
        if (length == 0x3F)
            length = in.U32();
        in.Need(length);
    } catch (const Overrun&) {
        Broken("it is cut short: a tag at byte " + std::to_string(at) + " runs past its end");
    }
    const size_t bodyAt = at + in.Pos();
    at_ = bodyAt + length;
    if (code == 0) {
        ended_ = true;
        return false;
    }
    FillBody(code, bodyAt, length);
    std::lock_guard lock(m_.mutex);
    try {
        Tag(code, Bits(m_.data.subspan(bodyAt, length)), bodyAt);
    } catch (const Overrun&) {
        Broken(std::string("it is damaged: its ") + TagName(code) + " tag at byte " +
               std::to_string(at) + " is shorter than what it holds");
    }
    return true;
}

void SwfReader::Tag(uint16_t code, Bits body, size_t bodyAt) {
    switch (code) {
    case 1:
        ShowFrame();
        return;
    case 2:
    case 22:
    case 32:
    case 83:
        DefineShape(code, body);
        return;
    case 9: {
        const uint32_t r = body.U8(), g = body.U8(), b = body.U8();
        m_.background = r << 16 | g << 8 | b;
        return;
    }
    case 12: {
        SwfActions a = Actions(body, body.Left());
        frame_.actions.insert(frame_.actions.end(), a.begin(), a.end());
        return;
    }
    case 19: {
        if (m_.sound.rate == 0)
            return; // a block without a head plays nothing
        const uint16_t samples = body.U16();
        body.S16(); // seek samples
        if (frame_.soundLength == 0) {
            frame_.soundOffset = bodyAt + body.Pos();
            frame_.soundLength = body.Left();
            frame_.soundSamples = samples;
        }
        return;
    }
    case 21: {
        DefinePicture(body, bodyAt, body.Left());
        return;
    }
    case 26:
        PlaceObject2(body);
        return;
    case 28:
        Remove(body.U16());
        return;
    case 34:
        DefineButton2(body);
        return;
    case 39:
        DefineSprite(body);
        return;
    case 18:
    case 45:
        SoundStreamHead(body);
        return;
    case 14:
        DefineSound(body, bodyAt);
        return;
    case 15:
        StartSound(body);
        return;
    case 69: {
        const uint32_t flags = body.U32();
        if (flags & 0x08)
            Unsupported("ActionScript 3 program code");
        return;
    }
    default:
        if (Harmless(code))
            return;
        Unsupported(UnsupportedTagPart(code));
    }
}

void SwfReader::ShowFrame() {
    if (changed_ || !last_) {
        Count(placements_, list_.size(), SwfLimits::kMaxPlacements, "pictures on show");
        last_ = std::make_shared<const SwfDisplayList>(list_);
        changed_ = false;
    }
    frame_.shown = last_;
    m_.frames.push_back(std::move(frame_));
    frame_ = SwfFrame{};
    m_.grown.notify_all();
}

void SwfReader::DefinePicture(Bits& in, size_t bodyAt, size_t length) {
    const uint16_t id = in.U16();
    Define(id, SwfMovie::Character::Picture);
    size_t offset = bodyAt + 2, size = length - 2;
    std::span<const uint8_t> d = m_.data.subspan(offset, size);
    // Files before Flash 8 may carry an empty image (EOI SOI) in front of the real one.
    if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD9 && d[2] == 0xFF && d[3] == 0xD8) {
        offset += 2;
        size -= 2;
        d = d.subspan(2);
    }
    if (d.size() >= 4 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        Unsupported("pictures stored as PNG");
    if (d.size() >= 3 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F')
        Unsupported("pictures stored as GIF");
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8)
        Broken("the picture " + std::to_string(id) + " is no JPEG image");
    tjhandle tj = tjInitDecompress();
    if (!tj)
        throw std::bad_alloc();
    int w = 0, h = 0, sub = 0, space = 0;
    const int rc = tjDecompressHeader3(tj, d.data(), static_cast<unsigned long>(d.size()), &w, &h,
                                       &sub, &space);
    tjDestroy(tj);
    if (rc != 0 || w <= 0 || h <= 0)
        Broken("the picture " + std::to_string(id) + " is a damaged JPEG image");
    if (uint32_t(w) > SwfLimits::kMaxPictureSide || uint32_t(h) > SwfLimits::kMaxPictureSide ||
        uint64_t(w) * uint64_t(h) > SwfLimits::kMaxPicturePixels)
        Unsupported("a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels, larger than Flash Player shows");
    m_.pictures[id] = SwfPicture{offset, size, uint32_t(w), uint32_t(h)};
}

void SwfReader::DefineShape(uint16_t code, Bits& in) {
    const uint16_t id = in.U16();
    Define(id, SwfMovie::Character::Shape);
    ReadRect(in); // bounds
    if (code == 83) {
        ReadRect(in); // edge bounds
        in.U8();      // flags
    }
    const bool rgba = code == 32 || code == 83;
    size_t fills = in.U8();
    if (fills == 0xFF && code != 2)
        fills = in.U16();
    struct Fill {
        uint16_t picture = 0;
        SwfMatrix matrix;
        uint32_t rgba = 0;
    };
    std::vector<Fill> fill;
    for (size_t i = 0; i < fills; ++i) {
        const uint8_t type = in.U8();
        Fill f;
        if (type == 0x00) {
            const uint32_t r = in.U8(), g = in.U8(), b = in.U8();
            const uint32_t a = rgba ? in.U8() : 255;
            f.rgba = r << 24 | g << 16 | b << 8 | a;
        } else if (type >= 0x40 && type <= 0x43) {
            f.picture = in.U16();
            f.matrix = ReadMatrix(in);
            if (m_.Kind(f.picture) != SwfMovie::Character::Picture && f.picture != 0xFFFF)
                Broken("the shape " + std::to_string(id) + " is filled with the picture " +
                       std::to_string(f.picture) + ", which it does not define");
        } else {
            Unsupported("vector art (gradient fills)");
        }
        fill.push_back(f);
    }
    size_t lines = in.U8();
    if (lines == 0xFF && code != 2)
        lines = in.U16();
    if (lines != 0)
        Unsupported("vector art (outlines)");

    // The records must draw one axis-aligned rectangle in one fill.
    in.Align();
    int fillBits = static_cast<int>(in.UB(4));
    int lineBits = static_cast<int>(in.UB(4));
    int64_t x = 0, y = 0;
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    int64_t sumX = 0, sumY = 0;
    uint32_t fill0 = 0, fill1 = 0, used = 0;
    std::vector<std::pair<int64_t, int64_t>> points;
    const auto Vector = [] { Unsupported("vector art"); };
    size_t edges = 0;
    for (;;) {
        if (!in.Flag()) {
            const uint32_t flags = in.UB(5);
            if (flags == 0)
                break;
            if (flags & 0x01) {
                const int n = static_cast<int>(in.UB(5));
                x = in.SB(n);
                y = in.SB(n);
            }
            if (flags & 0x02)
                fill0 = in.UB(fillBits);
            if (flags & 0x04)
                fill1 = in.UB(fillBits);
            if (flags & 0x08 && in.UB(lineBits) != 0)
                Unsupported("vector art (outlines)");
            if (flags & 0x10)
                Unsupported("vector art (several sets of styles)");
            continue;
        }
        if (!in.Flag())
            Unsupported("vector art (curves)");
        const int n = static_cast<int>(in.UB(4)) + 2;
        int64_t dx = 0, dy = 0;
        if (in.Flag()) {
            dx = in.SB(n);
            dy = in.SB(n);
        } else if (in.Flag()) {
            dy = in.SB(n);
        } else {
            dx = in.SB(n);
        }
        if (dx != 0 && dy != 0)
            Vector();
        for (uint32_t f : {fill0, fill1}) {
            if (f == 0)
                continue;
            if (f > fill.size())
                Broken("the shape " + std::to_string(id) + " uses a fill it does not define");
            if (used != 0 && used != f)
                Unsupported("vector art (several fills)");
            used = f;
        }
        if (fill0 == 0 && fill1 == 0)
            continue; // an edge that draws nothing
        if (++edges > 4096)
            Vector();
        points.emplace_back(x, y);
        x += dx;
        y += dy;
        points.emplace_back(x, y);
        sumX += std::abs(dx);
        sumY += std::abs(dy);
    }
    SwfShape shape;
    if (!points.empty()) {
        for (const auto& [px, py] : points) {
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
        for (const auto& [px, py] : points)
            if (px != minX && px != maxX && py != minY && py != maxY)
                Vector();
        if (sumX != 2 * (maxX - minX) || sumY != 2 * (maxY - minY))
            Vector();
        shape.area = SwfRect{int32_t(minX), int32_t(maxX), int32_t(minY), int32_t(maxY)};
        const Fill& f = fill[used - 1];
        shape.picture = f.picture == 0xFFFF ? 0 : f.picture;
        shape.fill = f.matrix;
        shape.rgba = f.picture ? 0 : f.rgba;
        if (f.picture == 0xFFFF)
            shape.rgba = 0; // nothing to show
    }
    m_.shapes[id] = shape;
}

SwfActions SwfReader::Actions(Bits& in, size_t length) {
    Bits a(in.Take(length));
    SwfActions out;
    while (!a.AtEnd()) {
        const uint8_t op = a.U8();
        if (op == 0)
            break;
        size_t len = 0;
        if (op >= 0x80)
            len = a.U16();
        Bits data(a.Take(len));
        Count(actions_, 1, SwfLimits::kMaxActions, "actions");
        switch (op) {
        case 0x04:
            out.push_back({SwfAction::Op::NextFrame});
            break;
        case 0x05:
            out.push_back({SwfAction::Op::PreviousFrame});
            break;
        case 0x06:
            out.push_back({SwfAction::Op::Play});
            break;
        case 0x07:
            out.push_back({SwfAction::Op::Stop});
            break;
        case 0x08:
            break; // ToggleQuality
        case 0x09:
            break; // StopSounds
        case 0x81:
            out.push_back({SwfAction::Op::GotoFrame, data.U16()});
            break;
        case 0x8B: {
            const std::string t = data.String();
            if (t.empty())
                out.push_back({SwfAction::Op::TargetSelf});
            else if (t == "/" || t == "_root" || t == "_level0" || t == "_level0/")
                out.push_back({SwfAction::Op::TargetMain});
            else
                Unsupported("ActionScript acting on other movie clips");
            break;
        }
        default:
            Unsupported("ActionScript program code (action " + Hex(op) + ")");
        }
    }
    return out;
}

std::vector<SwfEvent> SwfReader::ClipEvents(Bits& in) {
    constexpr uint32_t kKeyPress = 1U << 17;
    const bool wide = m_.header.version >= 6;
    in.U16();                   // reserved
    wide ? in.U32() : in.U16(); // all events
    std::vector<SwfEvent> events;
    for (;;) {
        const uint32_t flags = wide ? in.U32() : in.U16();
        if (flags == 0)
            break;
        const uint32_t size = in.U32();
        Bits record(in.Take(size));
        if (flags & ~kKeyPress)
            Unsupported("ActionScript program code (clip events)");
        SwfEvent e;
        e.key = record.U8();
        e.actions = Actions(record, record.Left());
        events.push_back(std::move(e));
    }
    return events;
}

void SwfReader::PlaceObject2(Bits& in) {
    const uint8_t flags = in.U8();
    const uint16_t depth = in.U16();
    std::optional<uint16_t> character;
    std::optional<SwfMatrix> matrix;
    std::optional<SwfColorTransform> colour;
    if (flags & 0x02) {
        character = in.U16();
        const auto kind = m_.Kind(*character);
        if (kind == SwfMovie::Character::None)
            Broken("a frame shows the character " + std::to_string(*character) +
                   ", which it does not define before");
        if (kind == SwfMovie::Character::Picture)
            Broken("a frame places the picture " + std::to_string(*character) + " without a shape");
        if (kind == SwfMovie::Character::Sound)
            Broken("a frame places the sound " + std::to_string(*character) + " as a picture");
    }
    if (flags & 0x04)
        matrix = ReadMatrix(in);
    if (flags & 0x08)
        colour = ReadColorTransform(in, true);
    if (flags & 0x10)
        in.U16(); // ratio
    if (flags & 0x20)
        in.String(); // instance name
    if (flags & 0x40)
        Unsupported("masks");
    uint32_t keys = 0;
    if (flags & 0x80) {
        std::vector<SwfEvent> events = ClipEvents(in);
        if (!events.empty()) {
            m_.clipKeys.push_back(std::move(events));
            keys = static_cast<uint32_t>(m_.clipKeys.size());
        }
    }
    auto it = std::lower_bound(list_.begin(), list_.end(), depth,
                               [](const SwfPlaced& p, uint16_t d) { return p.depth < d; });
    const bool occupied = it != list_.end() && it->depth == depth;
    changed_ = true;
    if (!(flags & 0x01) || !occupied) {
        if (!character)
            return; // a move of nothing
        if (list_.size() >= 65536)
            Unsupported("more pictures at once than this player holds");
        SwfPlaced p;
        p.depth = depth;
        p.character = *character;
        p.matrix = matrix.value_or(SwfMatrix{});
        p.colour = colour.value_or(SwfColorTransform{});
        p.keyEvents = keys;
        if (occupied)
            *it = p;
        else
            list_.insert(it, p);
        return;
    }
    if (character)
        it->character = *character;
    if (matrix)
        it->matrix = *matrix;
    if (colour)
        it->colour = *colour;
    if (keys)
        it->keyEvents = keys;
}

void SwfReader::Remove(uint16_t depth) {
    auto it = std::lower_bound(list_.begin(), list_.end(), depth,
                               [](const SwfPlaced& p, uint16_t d) { return p.depth < d; });
    if (it != list_.end() && it->depth == depth) {
        list_.erase(it);
        changed_ = true;
    }
}

void SwfReader::DefineButton2(Bits& in) {
    const uint16_t id = in.U16();
    Define(id, SwfMovie::Character::Button);
    in.U8(); // menu flag
    const size_t offsetAt = in.Pos();
    const uint16_t actionOffset = in.U16();
    SwfButton button;
    for (;;) {
        const uint8_t flags = in.U8();
        if (flags == 0)
            break;
        if (flags & 0x30)
            Unsupported("filters and blend modes");
        SwfButton::Part part;
        part.character = in.U16();
        in.U16(); // depth in the button
        part.matrix = ReadMatrix(in);
        ReadColorTransform(in, true);
        part.up = flags & 0x01;
        part.hit = flags & 0x08;
        const auto kind = m_.Kind(part.character);
        if (kind == SwfMovie::Character::None)
            Broken("the button " + std::to_string(id) + " shows the character " +
                   std::to_string(part.character) + ", which it does not define");
        if (kind != SwfMovie::Character::Shape)
            Unsupported("buttons made of other than shapes");
        button.parts.push_back(part);
    }
    if (actionOffset != 0) {
        if (offsetAt + actionOffset < in.Pos())
            Broken("the button " + std::to_string(id) + " has its actions inside its parts");
        in.Skip(offsetAt + actionOffset - in.Pos());
        for (;;) {
            const uint16_t size = in.U16();
            const uint8_t c0 = in.U8(), c1 = in.U8();
            Bits rest(size == 0 ? in.Take(in.Left())
                                : (size < 4 ? throw Overrun{} : in.Take(size - 4)));
            SwfEvent e;
            // Released over it (the click), or pressed over it.
            e.click = (c0 & 0x0C) != 0;
            e.key = static_cast<uint8_t>(c1 >> 1);
            if ((c0 & ~0x0C) != 0 || (c1 & 0x01))
                Unsupported("ActionScript program code (button events other than click and "
                            "key)");
            e.actions = Actions(rest, rest.Left());
            button.events.push_back(std::move(e));
            if (size == 0)
                break;
        }
    }
    m_.buttons[id] = std::move(button);
}

void SwfReader::DefineSprite(Bits& in) {
    const uint16_t id = in.U16();
    Define(id, SwfMovie::Character::Clip);
    in.U16(); // its frames
    // Only empty clips (which carry key events): a clip of its own pictures is not shown.
    while (!in.AtEnd()) {
        const uint16_t head = in.U16();
        const uint16_t code = head >> 6;
        size_t length = head & 0x3F;
        if (length == 0x3F)
            length = in.U32();
        in.Skip(length);
        if (code == 0)
            break;
        if (code != 1 && !Harmless(code))
            Unsupported("movie clips with a timeline of their own");
    }
}

constexpr uint32_t kRates[] = {5512, 11025, 22050, 44100};

void SwfReader::DefineSound(Bits& in, size_t bodyAt) {
    const uint16_t id = in.U16();
    Define(id, SwfMovie::Character::Sound);
    const uint8_t f = in.U8();
    const uint32_t samples = in.U32();
    if (f >> 4 != 2)
        Unsupported("sound in a form other than MP3");
    in.S16(); // seek samples
    m_.sounds[id] =
        SwfEventSound{kRates[(f >> 2) & 3], (f & 1) != 0, samples, bodyAt + in.Pos(), in.Left()};
}

void SwfReader::StartSound(Bits& in) {
    const uint16_t id = in.U16();
    if (m_.Kind(id) != SwfMovie::Character::Sound)
        Broken("it starts the sound " + std::to_string(id) + ", which it does not define");
    const uint8_t flags = in.U8();
    // Played as it is, once or looping, never twice at once: not stopped, shaped by an envelope
    // or cut to points within it.
    constexpr uint8_t kStop = 0x20, kNoMultiple = 0x10, kEnvelope = 0x08, kLoops = 0x04,
                      kOutPoint = 0x02, kInPoint = 0x01;
    if ((flags & (kStop | kEnvelope | kOutPoint | kInPoint)) || !(flags & kNoMultiple))
        Unsupported("sound effects (event sounds)");
    SwfStartSound start{id, 1};
    if (flags & kLoops)
        start.loops = in.U16();
    Count(actions_, 1, SwfLimits::kMaxActions, "actions");
    frame_.startSounds.push_back(start);
}

void SwfReader::SoundStreamHead(Bits& in) {
    in.U8(); // playback format
    const uint8_t f = in.U8();
    const uint16_t samples = in.U16();
    if (f >> 4 != 2)
        Unsupported("sound in a form other than MP3");
    m_.sound.rate = kRates[(f >> 2) & 3];
    m_.sound.stereo = f & 1;
    m_.sound.samplesPerFrame = samples;
    if (in.Left() >= 2)
        m_.sound.latencySeek = in.S16();
}

SwfMovie::Character SwfMovie::Timeline::Kind(uint16_t id) const {
    if (pictures.count(id))
        return Character::Picture;
    if (shapes.count(id))
        return Character::Shape;
    if (buttons.count(id))
        return Character::Button;
    if (clips.count(id))
        return Character::Clip;
    if (sounds.count(id))
        return Character::Sound;
    return Character::None;
}

SwfMovie::SwfMovie(std::unique_ptr<Timeline> t) : header_(t->header), t_(std::move(t)) {}
SwfMovie::SwfMovie(SwfMovie&&) noexcept = default;
SwfMovie& SwfMovie::operator=(SwfMovie&&) noexcept = default;
SwfMovie::~SwfMovie() = default;

bool SwfMovie::Reading() const {
    std::lock_guard lock(t_->mutex);
    return !t_->done;
}

std::optional<SwfError> SwfMovie::Failure() const {
    std::lock_guard lock(t_->mutex);
    return t_->failure;
}

void SwfMovie::Finish() const {
    std::unique_lock lock(t_->mutex);
    t_->grown.wait(lock, [&] { return t_->done; });
    if (t_->failure)
        throw *t_->failure;
}

uint32_t SwfMovie::Background() const {
    std::lock_guard lock(t_->mutex);
    return t_->background;
}

const SwfFrame& SwfMovie::Frame(size_t i) const {
    if (i >= header_.frames)
        throw std::out_of_range("no such frame");
    std::unique_lock lock(t_->mutex);
    t_->grown.wait(lock, [&] { return i < t_->frames.size() || t_->done; });
    // When the reading stopped before it, the last frame read (there is always a first).
    return i < t_->frames.size() ? t_->frames[i] : t_->frames.back();
}

size_t SwfMovie::FramesRead() const {
    std::lock_guard lock(t_->mutex);
    return t_->done ? header_.frames : t_->frames.size();
}

SwfMovie::Character SwfMovie::Kind(uint16_t id) const {
    std::lock_guard lock(t_->mutex);
    return t_->Kind(id);
}

namespace {

// An entry of what is read so far, looked up under the timeline's lock.
template <typename Map> const auto& Lookup(std::mutex& mutex, const Map& map, size_t key) {
    std::lock_guard lock(mutex);
    return map.at(key);
}

} // namespace

const SwfPicture& SwfMovie::Picture(uint16_t id) const {
    return Lookup(t_->mutex, t_->pictures, id);
}
const SwfShape& SwfMovie::Shape(uint16_t id) const {
    return Lookup(t_->mutex, t_->shapes, id);
}
const SwfButton& SwfMovie::Button(uint16_t id) const {
    return Lookup(t_->mutex, t_->buttons, id);
}
const std::vector<SwfEvent>& SwfMovie::ClipKeys(uint32_t index) const {
    return Lookup(t_->mutex, t_->clipKeys, index - 1);
}
const SwfEventSound& SwfMovie::EventSound(uint16_t id) const {
    return Lookup(t_->mutex, t_->sounds, id);
}
bool SwfMovie::HasSound() const {
    std::lock_guard lock(t_->mutex);
    return t_->sound.rate != 0;
}
const SwfSound& SwfMovie::Sound() const {
    std::lock_guard lock(t_->mutex);
    return t_->sound;
}

const std::map<uint16_t, SwfPicture>& SwfMovie::Pictures() const {
    std::unique_lock lock(t_->mutex);
    t_->grown.wait(lock, [&] { return t_->done; });
    return t_->pictures;
}

std::span<const uint8_t> SwfMovie::Bytes(size_t offset, size_t length) const {
    return t_->data.subspan(offset, length);
}

namespace {

// Reads (pread) or writes (pwrite) n bytes at `at`; false when the file holds fewer there (cut
// short since) or the call fails, errno then saying why.
template <typename Call, typename Byte>
bool WholeAt(Call call, int fd, Byte* p, size_t n, uint64_t at) {
    while (n > 0) {
        const ssize_t done = call(fd, p, n, static_cast<off_t>(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= size_t(done);
        at += uint64_t(done);
    }
    return true;
}

bool ReadAt(int fd, uint8_t* to, size_t n, uint64_t at) {
    return WholeAt(::pread, fd, to, n, at);
}

} // namespace

// The open file the pictures are read from when they are decoded (the movie's own, or the
// temporary one a compressed movie is inflated into): a file that shrinks while it plays gives
// a read that comes up short, never a fault.
class SwfMovieFile {
public:
    explicit SwfMovieFile(int fd) : fd(fd) {}
    ~SwfMovieFile() { ::close(fd); }
    SwfMovieFile(const SwfMovieFile&) = delete;
    SwfMovieFile& operator=(const SwfMovieFile&) = delete;
    const int fd;
};

std::vector<uint8_t> SwfMovie::PictureData(uint16_t id) const {
    const SwfPicture p = Picture(id);
    if (!t_->file) {
        const auto d = Bytes(p.offset, p.length);
        return {d.begin(), d.end()};
    }
    std::vector<uint8_t> out(p.length);
    if (!ReadAt(t_->file->fd, out.data(), out.size(), p.offset))
        return {};
    return out;
}

namespace {

// The movie in pages of its own, reserved at the announced size and filled as the tags are
// read: what is never filled (the pictures' data, left in the file) costs no memory.
struct Pages {
    explicit Pages(size_t size) : size(size) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED)
            Unsupported("a size larger than this player holds");
        bytes = static_cast<uint8_t*>(p);
    }
    ~Pages() { ::munmap(bytes, size); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    uint8_t* bytes = nullptr;
    size_t size = 0;
};

[[noreturn]] void CannotUnpack(const std::string& folder, int error) {
    Broken("it cannot be unpacked into the temporary folder " + folder + " (" +
           std::strerror(error) + ")");
}

// An unnamed file in the temporary folder ($TMPDIR, else /tmp), gone with its descriptor.
int TemporaryFile(std::string& folder) {
    const char* named = std::getenv("TMPDIR");
    folder = named && *named ? named : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        std::string name = folder + "/velmarrow-movie-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    if (fd < 0)
        CannotUnpack(folder, errno);
    return fd;
}

// A compressed movie inflated into a file as far as it is read, never past the length its
// header announces. `more` points the stream at the next piece of the compressed data and
// returns false when there is none.
class Inflater {
public:
    Inflater(int fd, std::string folder, std::span<const uint8_t> header, uint32_t declared,
             std::function<bool(z_stream&)> more)
        : fd_(fd), folder_(std::move(folder)), declared_(declared), more_(std::move(more)) {
        if (inflateInit(&z_) != Z_OK)
            throw std::bad_alloc();
        Write(header.data(), 8);
    }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates until the file holds the movie's first `end` bytes; throws when the compressed
    // data is damaged or ends before.
    void Reach(size_t end) {
        end = std::min(end, declared_);
        while (have_ < end) {
            if (rc_ == Z_DATA_ERROR || rc_ == Z_NEED_DICT || rc_ == Z_STREAM_ERROR)
                Broken("it is damaged: its compressed data cannot be read");
            if (rc_ != Z_OK)
                Broken("it is cut short: it announces " + std::to_string(declared_) +
                       " bytes and holds " + std::to_string(have_));
            if (z_.avail_in == 0 && !ended_ && !more_(z_))
                ended_ = true;
            const size_t step = std::min(out_.size(), declared_ - have_);
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(step);
            rc_ = inflate(&z_, Z_NO_FLUSH);
            const size_t made = step - z_.avail_out;
            Write(out_.data(), made);
            if (rc_ == Z_BUF_ERROR && !ended_)
                rc_ = Z_OK;
            if (made == 0 && rc_ == Z_OK && ended_)
                rc_ = Z_BUF_ERROR; // no more to come
        }
    }

private:
    void Write(const uint8_t* from, size_t n) {
        errno = ENOSPC; // what a write that makes no progress means
        if (!WholeAt(::pwrite, fd_, from, n, have_))
            CannotUnpack(folder_, errno);
        have_ += n;
    }

    const int fd_;
    const std::string folder_;
    const size_t declared_;
    const std::function<bool(z_stream&)> more_;
    z_stream z_{};
    std::vector<uint8_t> out_ = std::vector<uint8_t>(size_t(1) << 18);
    size_t have_ = 0;
    int rc_ = Z_OK;
    bool ended_ = false;
};

// The header's checks; the length the header announces.
uint32_t CheckHeader(std::span<const uint8_t> file) {
    if (file.size() < 8)
        Broken("the file is too short to be a movie");
    const uint8_t sig = file[0];
    if (file[1] != 'W' || file[2] != 'S' || (sig != 'F' && sig != 'C' && sig != 'Z'))
        Broken("the file is not a Flash movie");
    if (sig == 'Z')
        Unsupported("LZMA compression");
    const uint32_t declared =
        static_cast<uint32_t>(file[4] | file[5] << 8 | file[6] << 16 | uint32_t(file[7]) << 24);
    if (declared < 8)
        Broken("its header gives a wrong length");
    return declared;
}

// Where the header of the JPEG data in `d` ends (through the start of its scan), 0 when it
// does not end within `d` or is not plain enough to tell (then all of it is read).
size_t JpegHeaderEnd(std::span<const uint8_t> d) {
    size_t at = 0;
    if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD9 && d[2] == 0xFF && d[3] == 0xD8)
        at = 2;
    if (d.size() < at + 2 || d[at] != 0xFF || d[at + 1] != 0xD8)
        return 0;
    at += 2;
    while (at + 4 <= d.size()) {
        if (d[at] != 0xFF)
            return 0;
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xD8)
            return at + 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t end = at + 2 + size_t(d[at + 2] << 8 | d[at + 3]);
        if (marker == 0xDA)
            return end <= d.size() ? end : 0;
        at = end;
    }
    return 0;
}

} // namespace

SwfMovie::Timeline::~Timeline() {
    stop = true;
    if (thread.joinable())
        thread.join();
}

SwfReader::SwfReader(SwfMovie::Timeline& m, uint8_t* pages, int fd,
                     std::unique_ptr<Inflater> inflater)
    : m_(m), pages_(pages), fd_(fd), inflater_(std::move(inflater)) {}

SwfReader::~SwfReader() = default;

bool SwfReader::ReadOn(size_t frames, const std::atomic<bool>* stop) {
    while (m_.frames.size() < frames) {
        if (stop && *stop)
            return false;
        if (NextTag())
            continue;
        // A compressed movie holds the length its header announces, read or not.
        if (inflater_)
            inflater_->Reach(m_.data.size());
        if (m_.frames.size() < m_.header.frames)
            Broken("it is cut short: it announces " + std::to_string(m_.header.frames) +
                   " frames and holds " + std::to_string(m_.frames.size()));
        return true;
    }
    return false;
}

void SwfReader::Fill(size_t at, size_t n) {
    if (!pages_)
        return;
    if (inflater_)
        inflater_->Reach(at + n);
    if (!ReadAt(fd_, pages_ + at, n, at))
        Broken("it is cut short: the file shrank while it was read");
}

// A picture's tag: the character id and the JPEG header, read in growing pieces until it ends
// (the data itself stays in the file until the picture is decoded).
void SwfReader::FillBody(uint16_t code, size_t at, size_t length) {
    if (!pages_ || code != 21 || length <= 2) {
        Fill(at, length);
        return;
    }
    size_t piece = std::min<size_t>(length, 4096);
    for (size_t have = 0;;) {
        Fill(at + have, piece - have);
        have = piece;
        if (piece == length || JpegHeaderEnd({pages_ + at + 2, piece - 2}) != 0)
            return;
        piece = std::min(length, piece * 4);
    }
}

class SwfMovieBuilder {
public:
    static SwfMovie Build(std::shared_ptr<const void> keep, std::span<const uint8_t> file) {
        const uint32_t declared = CheckHeader(file);
        auto t = Begin(file);
        std::unique_ptr<SwfReader> reader;
        if (file[0] == 'F') {
            if (declared > file.size())
                Broken("it is cut short: it announces " + std::to_string(declared) +
                       " bytes and holds " + std::to_string(file.size()));
            t->keep = std::move(keep);
            t->data = file.first(declared);
            reader = std::make_unique<SwfReader>(*t);
        } else {
            std::span<const uint8_t> rest = file.subspan(8);
            reader = Inflating(*t, file, declared, [rest](z_stream& z) mutable {
                if (rest.empty())
                    return false;
                const size_t n = std::min<size_t>(rest.size(), 1U << 30);
                z.next_in = const_cast<Bytef*>(rest.data());
                z.avail_in = static_cast<uInt>(n);
                rest = rest.subspan(n);
                return true;
            });
        }
        return Whole(std::move(t), *reader);
    }

    static SwfMovie BuildFromFile(int fd, uint64_t size) {
        auto file = std::make_shared<SwfMovieFile>(fd);
        std::array<uint8_t, 8> head{};
        if (!ReadAt(fd, head.data(), head.size(), 0))
            Broken("the file is too short to be a movie");
        const uint32_t declared = CheckHeader(head);
        auto t = Begin(head);
        if (head[0] == 'F') {
            if (declared > size)
                Broken("it is cut short: it announces " + std::to_string(declared) +
                       " bytes and holds " + std::to_string(size));
            const auto reader = Paged(*t, std::move(file), declared, nullptr);
            return Whole(std::move(t), *reader);
        }
        auto buffer = std::make_shared<std::vector<uint8_t>>(size_t(1) << 20);
        uint64_t at = 8;
        t->reader = Inflating(*t, head, declared, [file, buffer, at](z_stream& z) mutable {
            const ssize_t got = ::pread(file->fd, buffer->data(), buffer->size(), off_t(at));
            if (got <= 0)
                return false;
            at += uint64_t(got);
            z.next_in = buffer->data();
            z.avail_in = static_cast<uInt>(got);
            return true;
        });
        // Up to its first frame now, the rest while it plays.
        t->reader->ReadHeader();
        if (t->reader->ReadOn(1))
            t->done = true;
        else
            ReadOnInBackground(*t);
        return SwfMovie(std::move(t));
    }

private:
    // All of it read now.
    static SwfMovie Whole(std::unique_ptr<SwfMovie::Timeline> t, SwfReader& reader) {
        reader.ReadHeader();
        reader.ReadOn(SIZE_MAX);
        t->done = true;
        return SwfMovie(std::move(t));
    }

    static std::unique_ptr<SwfMovie::Timeline> Begin(std::span<const uint8_t> head) {
        auto t = std::make_unique<SwfMovie::Timeline>();
        t->header.version = head[3];
        t->header.compressed = head[0] == 'C';
        return t;
    }

    // The movie's tags read into pages of its own from `file`.
    static std::unique_ptr<SwfReader> Paged(SwfMovie::Timeline& t,
                                            std::shared_ptr<const SwfMovieFile> file,
                                            uint32_t declared, std::unique_ptr<Inflater> inflater) {
        auto pages = std::make_shared<Pages>(declared);
        auto reader = std::make_unique<SwfReader>(t, pages->bytes, file->fd, std::move(inflater));
        t.data = std::span<const uint8_t>(pages->bytes, pages->size);
        t.keep = std::move(pages);
        t.file = std::move(file);
        return reader;
    }

    // A compressed movie, inflated into a temporary file as it is read.
    static std::unique_ptr<SwfReader> Inflating(SwfMovie::Timeline& t,
                                                std::span<const uint8_t> head, uint32_t declared,
                                                std::function<bool(z_stream&)> more) {
        if (declared > SwfLimits::kMaxInflated)
            Unsupported("a size larger than this player holds");
        std::string folder;
        auto file = std::make_shared<const SwfMovieFile>(TemporaryFile(folder));
        auto inflater = std::make_unique<Inflater>(file->fd, std::move(folder), head, declared,
                                                   std::move(more));
        return Paged(t, std::move(file), declared, std::move(inflater));
    }

    static void ReadOnInBackground(SwfMovie::Timeline& t) {
        const auto ReadRest = [&t] {
            std::optional<SwfError> failure;
            try {
                t.reader->ReadOn(SIZE_MAX, &t.stop);
            } catch (const SwfError& e) {
                failure = e;
            } catch (const std::bad_alloc&) {
                failure = SwfError(SwfError::Kind::Unsupported, "more than the memory holds");
            }
            t.reader.reset();
            std::lock_guard lock(t.mutex);
            t.failure = failure;
            t.done = true;
            t.grown.notify_all();
        };
        try {
            t.thread = std::thread([ReadRest] {
                // Behind the window and the pictures' decoding when they want the processor.
                [[maybe_unused]] const int niceness = ::nice(10);
                ReadRest();
            });
        } catch (const std::system_error&) {
            ReadRest(); // no thread to spare: all of it now
            if (t.failure)
                throw *t.failure;
        }
    }
};

SwfMovie SwfMovie::Read(std::vector<uint8_t> bytes) {
    auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    const std::span<const uint8_t> file(*owned);
    return SwfMovieBuilder::Build(std::move(owned), file);
}

SwfMovie SwfMovie::ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        Broken("the file cannot be opened: " + std::string(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Broken("the file is not a movie file");
    }
    if (st.st_size < 8) {
        ::close(fd);
        Broken("the file is too short to be a movie");
    }
    return SwfMovieBuilder::BuildFromFile(fd, uint64_t(st.st_size));
}

} // namespace vm
