#include "ImagePrep.h"

#include "Failure.h"
#include "Pixels.h"
#include "ScanCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

namespace j2s {

namespace {

constexpr size_t kHeaderChunk = 64 * 1024;
constexpr size_t kFirstRead = 1024 * 1024;
constexpr size_t kReservedRoom = 64 * 1024 * 1024;

std::string OpenError(int err) {
    switch (err) {
    case ENOENT:
        return "file not found";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EISDIR:
        return "is a folder, not a file";
    default:
        return std::strerror(err);
    }
}

class Fd {
public:
    // Never blocks: a FIFO or a device is opened without waiting, then refused by CheckedSize().
    explicit Fd(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        if (fd_ < 0)
            throw Failure(OpenError(errno));
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    // Size of a regular, non-empty file.
    size_t CheckedSize() const {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            throw Failure(std::strerror(errno));
        if (S_ISDIR(st.st_mode))
            throw Failure("is a folder, not a file");
        if (!S_ISREG(st.st_mode))
            throw Failure("not a regular file");
        if (st.st_size == 0)
            throw Failure("empty file");
        return static_cast<size_t>(st.st_size);
    }

    // Reads up to n bytes at offset; returns how many were read (less only at the end).
    size_t ReadAt(uint8_t* to, size_t n, size_t offset) const {
        size_t done = 0;
        while (done < n) {
            const ssize_t got =
                ::pread(fd_, to + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw Failure(std::string("cannot read: ") + std::strerror(errno));
            }
            if (got == 0)
                break;
            done += static_cast<size_t>(got);
        }
        return done;
    }

private:
    int fd_;
};

const char* ColourName(JpegColour c) {
    switch (c) {
    case JpegColour::Gray:
        return "grayscale";
    case JpegColour::YCbCr:
        return "colour";
    case JpegColour::Rgb:
        return "RGB";
    case JpegColour::Cmyk:
        return "CMYK";
    case JpegColour::Ycck:
        return "YCCK";
    }
    return "";
}

// The coding of a frame the inspection accepted.
const char* CodingName(const JpegInfo& info) {
    if (info.Arithmetic())
        return info.Progressive() ? "arithmetic progressive" : "arithmetic";
    if (info.Progressive())
        return "progressive";
    return info.Baseline() ? "baseline" : "extended";
}

TJXOP OrientationOp(int orientation) {
    switch (orientation) {
    case 2:
        return TJXOP_HFLIP;
    case 3:
        return TJXOP_ROT180;
    case 4:
        return TJXOP_VFLIP;
    case 5:
        return TJXOP_TRANSPOSE;
    case 6:
        return TJXOP_ROT90;
    case 7:
        return TJXOP_TRANSVERSE;
    case 8:
        return TJXOP_ROT270;
    default:
        return TJXOP_NONE;
    }
}

// Whether the colour image's sampling is a layout every decoder handles: Cb and Cr sampled alike,
// Y at once, twice or (across only) four times their rate in each direction (4:4:4, 4:2:2,
// 4:4:0, 4:2:0, 4:1:1). Some players and readers refuse the others (Y three times the chroma,
// chroma sharper than Y, Cb unlike Cr) or show them garbled.
bool CommonSampling(const JpegInfo& info) {
    if (info.components != 3)
        return true;
    const int hc = info.hSampling[1], vc = info.vSampling[1];
    if (info.hSampling[2] != hc || info.vSampling[2] != vc || info.hSampling[0] % hc != 0 ||
        info.vSampling[0] % vc != 0)
        return false;
    const int h = info.hSampling[0] / hc, v = info.vSampling[0] / vc;
    return (v == 1 || v == 2) && (h == 1 || h == 2 || (h == 4 && v == 1));
}

// The source as -v describes it: "WxH CODING COLOUR[, sampled HxV-HxV-HxV][, EXIF orientation
// N]", the sampling factors (Y-Cb-Cr) only of an uncommon layout.
std::string SourceText(const JpegInfo& info) {
    std::string text = SizeText({info.width, info.height}) + " " + CodingName(info) + " " +
                       ColourName(info.colour);
    if (!CommonSampling(info)) {
        text += ", sampled ";
        for (int c = 0; c < info.components; ++c) {
            text += (c ? "-" : "") + std::to_string(info.hSampling[c]) + "x" +
                    std::to_string(info.vSampling[c]);
        }
    }
    if (info.orientation != 1)
        text += ", EXIF orientation " + std::to_string(info.orientation);
    return text;
}

// The smallest size libjpeg decodes the image at that is still at least `shown` once upright.
Size DecodedSize(const JpegInfo& info, Size shown) {
    const bool swap = info.orientation >= 5;
    const uint32_t needW = swap ? shown.height : shown.width;
    const uint32_t needH = swap ? shown.width : shown.height;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int decW = int(info.width), decH = int(info.height);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        const int w = TJSCALED(int(info.width), f), h = TJSCALED(int(info.height), f);
        if (uint32_t(w) >= needW && uint32_t(h) >= needH && int64_t{w} * h < int64_t{decW} * decH) {
            decW = w;
            decH = h;
        }
    }
    return {uint32_t(decW), uint32_t(decH)};
}

// Whether `data`, the start of a file, holds the whole image: its end marker, or damage that the
// rest of the file cannot mend (the prefix is refused just as the whole file would be).
bool ImageEndsWithin(std::span<const uint8_t> data) {
    try {
        return InspectJpegIfWhole(data).has_value();
    } catch (const JpegFailure&) {
        return true;
    }
}

// Coefficients out of the range a baseline image can code (libjpeg decodes them from damaged
// progressive data without a word and writes them out garbled). Throws JpegFailure.
void CheckTranscoded(std::span<const uint8_t> baseline) {
    try {
        CheckSequentialScans(baseline, InspectJpeg(baseline));
    } catch (const JpegFailure&) {
        throw JpegFailure(JpegProblem::Damaged, "damaged JPEG data (coefficient out of range)");
    }
}

} // namespace

JpegInfo ReadJpegHeader(const std::string& path, std::vector<uint8_t>& scratch) {
    Fd fd(path);
    const size_t size = fd.CheckedSize();
    size_t want = std::min(size, kHeaderChunk);
    size_t have = 0;
    for (;;) {
        if (scratch.size() < want)
            scratch.resize(want);
        have += fd.ReadAt(scratch.data() + have, want - have, have);
        if (const std::optional<JpegInfo> info = InspectJpegHeader({scratch.data(), have}))
            return *info;
        if (have < want || have == size)
            throw JpegFailure(JpegProblem::Truncated, "JPEG data is truncated");
        want = std::min(size, want * 4);
    }
}

ImagePreparer::ImagePreparer(int quality)
    : quality_(quality), decoder_(tjInitDecompress()), encoder_(tjInitCompress()),
      transformer_(tjInitTransform()) {
    if (!decoder_ || !encoder_ || !transformer_)
        throw Failure("cannot start the JPEG library");
}

ImagePreparer::~ImagePreparer() {
    tjFree(tjOutput_);
    tjDestroy(decoder_);
    tjDestroy(encoder_);
    tjDestroy(transformer_);
}

std::span<const uint8_t> ImagePreparer::ReadFile(const std::string& path) {
    Fd fd(path);
    const size_t size = fd.CheckedSize();
    // Only as much as the image needs: a file may hold far more after the image's end marker
    // (padding, a broken copy) than the image itself. The room there is already is read at once
    // (photos of a card are of a size), then twice as much at a time.
    size_t want = std::min(size, std::max(kFirstRead, file_.size()));
    size_t have = 0;
    for (;;) {
        if (file_.size() < want) {
            // With room to spare: photos of a card differ by a few kilobytes, and a buffer that
            // grew by just that each time would be fresh memory (page faults) for every image.
            const size_t room = std::max(want, file_.size() + file_.size() / 2);
            if (have == 0) {
                file_.clear();
                file_.shrink_to_fit();
                // Address space for the whole file (memory only as it is read into): the
                // buffer then grows in place, without copying what was read.
                file_.reserve(std::max(room, std::min(size + size / 2, kReservedRoom)));
            }
            file_.resize(room);
        }
        if (fd.ReadAt(file_.data() + have, want - have, have) != want - have)
            throw Failure("file changed while being read");
        have = want;
        if (have == size || ImageEndsWithin({file_.data(), have}))
            return {file_.data(), have};
        want = std::min(size, want * 2);
    }
}

const PreparedImage& ImagePreparer::PrepareFile(const std::string& path, Size shown,
                                                PassThroughCheck check,
                                                const std::optional<Region>& crop) {
    return Prepare(ReadFile(path), shown, check, Goal::Movie, crop);
}

const PreparedImage& ImagePreparer::Prepare(std::span<const uint8_t> data, Size shown,
                                            PassThroughCheck check,
                                            const std::optional<Region>& crop) {
    return Prepare(data, shown, check, Goal::Movie, crop);
}

void ImagePreparer::CheckFile(const std::string& path) {
    const std::span<const uint8_t> data = ReadFile(path);
    // What a conversion without -W/-H does, short of decoding the image for re-encoding.
    const JpegInfo info = InspectJpeg(data);
    Prepare(data, FitSize(info.ShownWidth(), info.ShownHeight(), {}), PassThroughCheck::Now,
            Goal::CheckOnly);
}

void ImagePreparer::CheckImage(std::span<const uint8_t> jpeg, const JpegInfo& info) {
    if (info.Arithmetic() || info.Progressive()) {
        checker_.Check(jpeg);
        return;
    }
    CheckSequentialScans(jpeg, info);
    checker_.Check(jpeg, Scans::WalkedStrictly);
}

void ImagePreparer::CheckPending() {
    if (!result_.checkPending)
        return;
    // The input as read is checked, exactly as --check does.
    CheckImage(pendingJpeg_, pendingInfo_);
    result_.checkPending = false;
}

const PreparedImage& ImagePreparer::Prepare(std::span<const uint8_t> data, Size shown,
                                            PassThroughCheck check, Goal goal,
                                            const std::optional<Region>& crop) {
    const JpegInfo info = InspectJpeg(data);
    const std::span<const uint8_t> jpeg = data.first(info.end);

    // The size was planned from the header; it can only shrink the upright image.
    if (shown.width == 0 || shown.height == 0 || shown.width > info.ShownWidth() ||
        shown.height > info.ShownHeight() ||
        (crop && (crop->width < shown.width || crop->height < shown.height ||
                  crop->x + crop->width > info.ShownWidth() ||
                  crop->y + crop->height > info.ShownHeight())))
        throw Failure("the file changed while being read");
    result_ = PreparedImage{};
    result_.size = shown;
    result_.sourceSize = {info.ShownWidth(), info.ShownHeight()};
    result_.scaled = !(shown == result_.sourceSize) || crop.has_value();

    const bool needPixels = info.colour == JpegColour::Cmyk || info.colour == JpegColour::Ycck ||
                            info.colour == JpegColour::Rgb || result_.scaled ||
                            !CommonSampling(info);
    const bool needTransform = !info.Baseline() || info.orientation != 1;
    if (!needPixels && !needTransform)
        return PassThrough(jpeg, info, check);
    // Every image is decoded once before anything of it is written.
    CheckImage(jpeg, info);
    if (!needPixels && TransformLosslessly(jpeg, info)) {
        CheckTranscoded(Output());
        result_.treatment = Treatment::Transcoded;
        result_.description = SourceText(info) + ": transcoded losslessly to baseline" +
                              (info.orientation != 1 ? " and turned upright" : "");
        result_.jpeg = Output();
        return result_;
    }
    if (goal == Goal::CheckOnly)
        return result_; // decoded whole already; re-encoding its pixels cannot fail on them
    Reencode(jpeg, info, shown, crop);
    result_.treatment = Treatment::Reencoded;
    result_.description = SourceText(info) + ": re-encoded at quality " + std::to_string(quality_) +
                          " as " + SizeText(shown);
    if (crop)
        result_.description += " from its middle " + SizeText({crop->width, crop->height});
    result_.jpeg = Output();
    return result_;
}

const PreparedImage& ImagePreparer::PassThrough(std::span<const uint8_t> jpeg, const JpegInfo& info,
                                                PassThroughCheck check) {
    result_.jpeg = WithoutMetadata(jpeg, stripped_);
    // Every image is decoded once before the movie is complete.
    result_.checkPending = true;
    pendingInfo_ = info;
    pendingJpeg_ = jpeg;
    if (check == PassThroughCheck::Now)
        CheckPending();
    result_.treatment = Treatment::PassedThrough;
    result_.description = SourceText(info) + ": passed through";
    return result_;
}

bool ImagePreparer::TransformLosslessly(std::span<const uint8_t> jpeg, const JpegInfo& info) {
    tjtransform xform{};
    xform.op = OrientationOp(info.orientation);
    if (xform.op != TJXOP_NONE)
        xform.options = TJXOPT_PERFECT;
    // No metadata goes into the movie (nor could a reader turn the picture a second time).
    xform.options |= TJXOPT_COPYNONE;
    FreeOutput();
    if (tjTransform(transformer_, jpeg.data(), jpeg.size(), 1, &tjOutput_, &tjOutputSize_, &xform,
                    0) != 0 &&
        tjGetErrorCode(transformer_) != TJERR_WARNING) {
        const std::string err = tjGetErrorStr2(transformer_);
        if (err.find("not perfect") != std::string::npos)
            return false;
        throw Failure("cannot transcode the JPEG data (" + err + ")");
    }
    if (!tjOutput_ || tjOutputSize_ == 0)
        throw Failure("cannot transcode the JPEG data");
    return true;
}

void ImagePreparer::Reencode(std::span<const uint8_t> jpeg, const JpegInfo& info, Size shown,
                             const std::optional<Region>& crop) {
    const Region part = crop.value_or(Region{0, 0, info.ShownWidth(), info.ShownHeight()});
    // The whole upright image at the scale that gives the part at least `shown`.
    const Size need{
        uint32_t(std::min<uint64_t>(info.ShownWidth(),
                                    (uint64_t{info.ShownWidth()} * shown.width + part.width - 1) /
                                        part.width)),
        uint32_t(std::min<uint64_t>(
            info.ShownHeight(),
            (uint64_t{info.ShownHeight()} * shown.height + part.height - 1) / part.height))};
    PixelImage image = Decode(jpeg, info, DecodedSize(info, need));
    image = Orient(std::move(image), info.orientation);
    if (crop) {
        // The part in the decoded image's pixels, never smaller than `shown`.
        const auto Scaled = [](uint32_t v, int decoded, uint32_t upright) {
            return int(uint64_t{v} * uint64_t(decoded) / upright);
        };
        const int w = std::clamp(Scaled(part.width, image.width, info.ShownWidth()),
                                 int(shown.width), image.width);
        const int h = std::clamp(Scaled(part.height, image.height, info.ShownHeight()),
                                 int(shown.height), image.height);
        const int x = std::min(Scaled(part.x, image.width, info.ShownWidth()), image.width - w);
        const int y = std::min(Scaled(part.y, image.height, info.ShownHeight()), image.height - h);
        image = CropPixels(image, x, y, w, h);
    }
    image = ResampleDown(image, int(shown.width), int(shown.height));
    Encode(image, info);
}

PixelImage ImagePreparer::Decode(std::span<const uint8_t> jpeg, const JpegInfo& info, Size size) {
    const bool gray = info.colour == JpegColour::Gray;
    const bool cmyk = info.colour == JpegColour::Cmyk || info.colour == JpegColour::Ycck;
    const int pf = gray ? TJPF_GRAY : cmyk ? TJPF_CMYK : TJPF_RGB;
    const int decW = int(size.width), decH = int(size.height);
    const int pixelSize = tjPixelSize[pf];
    std::vector<uint8_t> decoded(size_t(decW) * decH * pixelSize);
    if (tjDecompress2(decoder_, jpeg.data(), jpeg.size(), decoded.data(), decW, 0, decH, pf,
                      TJFLAG_ACCURATEDCT) != 0 &&
        tjGetErrorCode(decoder_) != TJERR_WARNING) {
        throw Failure(std::string("cannot decode the JPEG data (") + tjGetErrorStr2(decoder_) +
                      ")");
    }
    if (cmyk) {
        // libjpeg marks Adobe's (inverted) CMYK by the Adobe segment it writes.
        return CmykToRgb(decoded.data(), decW, decH,
                         info.hasAdobe ? CmykInks::AdobeInverted : CmykInks::Plain);
    }
    return PixelImage{decW, decH, pixelSize, std::move(decoded)};
}

void ImagePreparer::Encode(const PixelImage& image, const JpegInfo& info) {
    const bool gray = info.colour == JpegColour::Gray;
    bool sameSampling = true;
    bool chromaHalved = true; // every chroma at most half as sharp as Y both ways
    for (int c = 1; c < info.components; ++c) {
        sameSampling = sameSampling && info.hSampling[c] == info.hSampling[0] &&
                       info.vSampling[c] == info.vSampling[0];
        chromaHalved = chromaHalved && info.hSampling[0] >= 2 * info.hSampling[c] &&
                       info.vSampling[0] >= 2 * info.vSampling[c];
    }
    // An uncommon layout keeps its chroma's sharpness: 4:2:0 only where it had no more.
    const bool full = sameSampling || (!CommonSampling(info) && !chromaHalved);
    const int subsamp = gray ? TJSAMP_GRAY : full ? TJSAMP_444 : TJSAMP_420;
    FreeOutput();
    if (tjCompress2(encoder_, image.pixels.data(), image.width, 0, image.height,
                    gray ? TJPF_GRAY : TJPF_RGB, &tjOutput_, &tjOutputSize_, subsamp, quality_,
                    TJFLAG_ACCURATEDCT) != 0)
        throw Failure(std::string("cannot encode the image (") + tjGetErrorStr2(encoder_) + ")");
    if (!tjOutput_ || tjOutputSize_ == 0)
        throw Failure("cannot encode the image");
}

void ImagePreparer::FreeOutput() {
    tjFree(tjOutput_);
    tjOutput_ = nullptr;
    tjOutputSize_ = 0;
}

} // namespace j2s
