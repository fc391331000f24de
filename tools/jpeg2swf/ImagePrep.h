#pragma once
// Turns one JPEG file into the bytes a player shows safely: checked, upright, baseline, within the
// player's bitmap limits. Baseline images that need nothing are passed through byte for byte.

#include "EntropyCheck.h"
#include "JpegInspect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace j2s {

// Flash Player 10 and later: 8191 pixels a side, 16,777,215 pixels in all.
constexpr uint32_t kPlayerMaxSide = 8191;
constexpr uint64_t kPlayerMaxPixels = 16777215;

struct Limits {
    uint32_t maxWidth = kPlayerMaxSide;
    uint32_t maxHeight = kPlayerMaxSide;
    uint64_t maxPixels = kPlayerMaxPixels;
};

// Size an image is shown at: its upright size, scaled down (aspect kept) to fit the limits.
struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
Size FitSize(uint32_t width, uint32_t height, const Limits& limits);

// Reads just enough of a file to inspect its JPEG header. Throws Failure(reason).
JpegInfo ReadJpegHeader(const std::string& path, std::vector<uint8_t>& scratch);

enum class Treatment { PassedThrough, Transcoded, Reencoded };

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

    // Reads and prepares one file for the given shown size (from FitSize). The result points into
    // this object and stays valid until the next call. Throws Failure(reason).
    // With deferCheck, an image passed through byte for byte is not decoded yet (so it can be
    // written meanwhile): CheckPending() does that, and may run on another thread.
    const PreparedImage& PrepareFile(const std::string& path, Size shown, bool deferCheck = false);
    // Same for bytes already in memory (they must outlive the result).
    const PreparedImage& Prepare(std::span<const uint8_t> data, Size shown,
                                 bool deferCheck = false);
    // The check a conversion makes of the file, without preparing anything. Throws
    // Failure(reason).
    void CheckFile(const std::string& path);
    // Throws Failure(reason) when the deferred decode finds damage.
    void CheckPending();

private:
    // The whole file at `path` in file_. Throws Failure.
    std::span<const uint8_t> ReadFile(const std::string& path);
    // The strict check of whole JPEG data: empty when it passes, else the reason.
    std::string CheckImage(std::span<const uint8_t> jpeg, const JpegInfo& info);
    void Transform(std::span<const uint8_t> jpeg, const JpegInfo& info, bool& notPerfect);
    void Reencode(std::span<const uint8_t> jpeg, const JpegInfo& info, Size shown);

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
    bool checkOnly_ = false; // CheckFile(): no re-encoding
    std::span<const uint8_t> pendingJpeg_;
};

} // namespace j2s
