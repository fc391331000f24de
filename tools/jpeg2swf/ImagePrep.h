#pragma once
// Turns one JPEG file into the bytes a player shows safely: checked, upright, baseline, within the
// player's bitmap limits. Baseline images that need nothing are passed through byte for byte.

#include "EntropyCheck.h"
#include "ImageSize.h"
#include "JpegInspect.h"
#include "Pixels.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace j2s {

// Reads just enough of a file to inspect its JPEG header. Throws Failure(reason).
JpegInfo ReadJpegHeader(const std::string& path, std::vector<uint8_t>& scratch);

enum class Treatment { PassedThrough, Transcoded, Reencoded };

// When an image passed through byte for byte gets its check (a decode of the whole image):
// before Prepare() returns, or later by CheckPending(), so that it can be written meanwhile.
enum class PassThroughCheck { Now, Later };

struct PreparedImage {
    std::span<const uint8_t> jpeg; // what goes into the movie
    Size size;
    Treatment treatment = Treatment::PassedThrough;
    std::string description; // for -v: what was done
    bool scaled = false;
    Size sourceSize;           // upright size before scaling
    bool checkPending = false; // passed through unchecked: CheckPending() must still pass
};

class ImagePreparer {
public:
    explicit ImagePreparer(int quality);
    ~ImagePreparer();
    ImagePreparer(const ImagePreparer&) = delete;
    ImagePreparer& operator=(const ImagePreparer&) = delete;

    // Reads and prepares one file for the given shown size (from FitSize), or the part `crop` of
    // the upright image at that size. The result points into this object and stays valid until
    // the next call. Throws Failure(reason).
    const PreparedImage& PrepareFile(const std::string& path, Size shown,
                                     PassThroughCheck check = PassThroughCheck::Now,
                                     const std::optional<Region>& crop = std::nullopt);
    // Same for bytes already in memory (they must outlive the result).
    const PreparedImage& Prepare(std::span<const uint8_t> data, Size shown,
                                 PassThroughCheck check = PassThroughCheck::Now,
                                 const std::optional<Region>& crop = std::nullopt);
    // The check a conversion makes of the file, without preparing anything. Throws
    // Failure(reason).
    void CheckFile(const std::string& path);
    // Throws Failure(reason) when the check left for later finds damage.
    void CheckPending();

private:
    // What Prepare() is for: the movie, or only the check a conversion makes (--check).
    enum class Goal { Movie, CheckOnly };

    // The whole file at `path` in file_. Throws Failure.
    std::span<const uint8_t> ReadFile(const std::string& path);
    const PreparedImage& Prepare(std::span<const uint8_t> data, Size shown, PassThroughCheck check,
                                 Goal goal, const std::optional<Region>& crop = std::nullopt);
    const PreparedImage& PassThrough(std::span<const uint8_t> jpeg, const JpegInfo& info,
                                     PassThroughCheck check);
    // The strict check of whole JPEG data. Throws JpegFailure(reason).
    void CheckImage(std::span<const uint8_t> jpeg, const JpegInfo& info);
    // Baseline and upright without decoding, into tjOutput_. False when the turn cannot be done
    // losslessly (the image does not end on whole blocks): it must be re-encoded.
    bool TransformLosslessly(std::span<const uint8_t> jpeg, const JpegInfo& info);
    // Decoded, upright, cut to `crop` (if any) and scaled to `shown`, encoded again into
    // tjOutput_.
    void Reencode(std::span<const uint8_t> jpeg, const JpegInfo& info, Size shown,
                  const std::optional<Region>& crop);
    // The pixels at `size` (a libjpeg scale of the stored picture), as grey or RGB.
    PixelImage Decode(std::span<const uint8_t> jpeg, const JpegInfo& info, Size size);
    // Baseline JPEG of the pixels into tjOutput_, sampled as the source was.
    void Encode(const PixelImage& image, const JpegInfo& info);
    void FreeOutput();
    std::span<const uint8_t> Output() const { return {tjOutput_, tjOutputSize_}; }

    int quality_;
    void* decoder_ = nullptr;
    void* encoder_ = nullptr;
    void* transformer_ = nullptr;
    EntropyChecker checker_;
    std::vector<uint8_t> file_;
    std::vector<uint8_t> stripped_; // a passed-through image without its metadata
    unsigned char* tjOutput_ = nullptr;
    unsigned long tjOutputSize_ = 0;
    PreparedImage result_;
    JpegInfo pendingInfo_;
    std::span<const uint8_t> pendingJpeg_;
};

} // namespace j2s
