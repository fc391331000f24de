#include "Converter.h"

#include "Failure.h"
#include "FrameTiming.h"
#include "ImagePrep.h"
#include "Messages.h"
#include "OutputFile.h"
#include "OutputSink.h"
#include "SwfWriter.h"
#include "ZlibSink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace j2s {

namespace {

// Images are already compressed; zlib's fastest level keeps -z cheap.
constexpr int kZlibLevel = 1;

// A listed input that goes into the movie.
struct Entry {
    size_t index = 0; // place among the listed inputs
    std::string path;
    Size size; // its size fitted to the stage's limits, as the stage is planned from
    JpegInfo info;
    bool scaled = false;
    Size stored;                // the bitmap's size in the movie
    Size view;                  // the size it is shown at, centred on the stage
    std::optional<Region> crop; // the part of the upright image stored, when not all
    Size whole;                 // --fit contain or cover: the whole image at the scale shown
    Size onStage;               // the part of that on the stage
};

unsigned Cores() {
    return std::max(1U, std::thread::hardware_concurrency());
}

// The message of anything thrown while an image or the movie is made.
std::string Reason(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "not enough memory";
    return e.what();
}

// The failure of entry `e` among `count` inputs.
InputFailure FailedInput(const Entry& e, size_t count, const std::exception& cause) {
    return InputFailure(e.index, count, e.path, Reason(cause));
}

// An image as it lies in a movie written uncompressed: its place in the entries, and where its
// JPEG data is.
struct PlacedImage {
    size_t entry = 0;
    uint64_t at = 0;
    size_t size = 0;
};

// What WriteMovie() did.
struct Written {
    std::vector<size_t> leftOut; // places (in the entries) of images found bad, in order
    bool committed = false;      // the movie has its name
};

// One run of the converter: the options it was given, what it works out from them before the
// movie is planned (the sound track), and the stream its notes and the lines of inputs left out
// go to.
class Conversion {
public:
    Conversion(const Options& options, std::FILE* err) : options_(options), err_(err) {}
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // --check: every input as a conversion checks it, and the sound track.
    int Check() const;
    // The movie. Throws InputFailure or Failure.
    int Run();

private:
    class Pipeline;

    // The plan.
    bool ClickOnly(size_t images) const;
    std::optional<double> RateFor(size_t images) const;
    FrameTiming FrameTimingFor(size_t images) const;
    uint32_t FadeFramesFor(const FrameTiming& timing, size_t images) const;
    bool CrossfadeLowered() const;
    void CheckPlan() const;
    Size StageSize(const std::vector<Entry>& entries) const;
    void PlanViews(std::vector<Entry>& entries) const;
    MovieSettings MovieFor(const std::vector<Entry>& entries, const FrameTiming& timing,
                           bool compressed) const;
    ImageEnd EndAfter(size_t index, size_t count) const;

    // One image.
    const PreparedImage& PrepareEntry(ImagePreparer& prep, const Entry& e,
                                      PassThroughCheck check) const;
    const char* FitText() const;
    void NoteImage(const Entry& e, const PreparedImage& image) const;

    // Writing the images.
    void WriteOnlyImage(const Entry& e, uint32_t frames, SwfWriter& writer, OutputFile& out) const;
    bool EndsEarlyAsTheRest(const std::vector<Entry>& entries,
                            const std::vector<size_t>& leftOut) const;
    bool ViewsKept(const std::vector<Entry>& entries, const std::vector<size_t>& leftOut) const;
    void WriteFromDraft(const std::vector<Entry>& entries, const std::vector<PlacedImage>& placed,
                        int draft, OutputFile& out) const;
    Written WriteMovie(const std::vector<Entry>& entries, const FrameTiming& timing) const;

    // The stages.
    std::vector<Entry> InspectInputs() const;
    std::optional<FrameTiming> WriteLeavingOutBad(std::vector<Entry>& entries) const;
    void ReportMovie(const std::vector<Entry>& entries, const FrameTiming& timing) const;
    void NoteSoundTrack() const;

    const SoundTrack* Sound() const { return track_ ? &*track_ : nullptr; }

    const Options& options_;
    std::FILE* err_;
    std::optional<SoundTrack> track_; // loaded from --audio
    double spreadSeconds_ = 0;        // > 0: the images are spread over this many seconds
};

// ---- the plan ----------------------------------------------------------------------------

// The crossfade's frames in a show the viewer moves on: its seconds at 12 frames a second.
uint32_t ClickFadeFrames(double crossfade) {
    if (!(crossfade > 0))
        return 0;
    return uint32_t(
        std::max(1.0, std::round(std::fmin(crossfade, kMaxFrames) * kFadeMinRate88 / 256.0)));
}

// Whether the viewer alone moves the show on (which needs two images).
bool Conversion::ClickOnly(size_t images) const {
    return options_.advance == Advance::Click && images > 1;
}

// Images a second: as requested, or spread over the sound track.
std::optional<double> Conversion::RateFor(size_t images) const {
    if (spreadSeconds_ > 0)
        return double(images) / spreadSeconds_;
    return options_.rate;
}

// The timing for `images` images at the requested rate; one still frame without a rate. A show
// the viewer moves on holds each image on one frame, then its crossfade, at 12 frames a second.
// Throws Failure when the rate cannot be shown.
FrameTiming Conversion::FrameTimingFor(size_t images) const {
    if (ClickOnly(images)) {
        const uint64_t perImage = 1 + uint64_t{ClickFadeFrames(options_.crossfade)};
        const uint64_t total = perImage * images;
        if (total > kMaxFrames) {
            throw Failure(std::to_string(images) + " image(s) with this crossfade need " +
                          std::to_string(total) + " frames; a movie may have at most " +
                          std::to_string(kMaxFrames));
        }
        return FrameTiming{kFadeMinRate88, uint32_t(perImage), uint32_t(total),
                           perImage * 256.0 / kFadeMinRate88, 0};
    }
    const std::optional<double> rate = RateFor(images);
    if (!rate)
        return SingleFrameTiming();
    // A crossfade, and a click or key that skips ahead (between two images or more), need
    // frames enough to be smooth and to answer at once.
    const bool quick = (options_.crossfade > 0 || options_.advance == Advance::Both) && images > 1;
    if (track_ && !quick) {
        // A sound track wants small blocks that follow the pictures closely; a show too long
        // for that many frames has larger ones, at least one frame a second (a block holds at
        // most 65,535 samples).
        try {
            return ComputeFrameTiming(*rate, static_cast<uint32_t>(images), kFadeMinRate88);
        } catch (const Failure&) {
            return ComputeFrameTiming(*rate, static_cast<uint32_t>(images), 256);
        }
    }
    return ComputeFrameTiming(*rate, static_cast<uint32_t>(images), quick ? kFadeMinRate88 : 1);
}

// The frames of each image that show the next one fading in.
uint32_t Conversion::FadeFramesFor(const FrameTiming& timing, size_t images) const {
    if (ClickOnly(images))
        return ClickFadeFrames(options_.crossfade);
    return RateFor(images) && images > 1 ? CrossfadeFrames(timing, options_.crossfade) : 0;
}

// The crossfade asked for is longer than half the time each image is shown.
bool Conversion::CrossfadeLowered() const {
    const size_t count = options_.inputs.size();
    const std::optional<double> rate = RateFor(count);
    return rate && count > 1 && !ClickOnly(count) && options_.crossfade > 0.5 / *rate;
}

// The options as a plan: several inputs need a rate, and the rate must suit the movie as listed,
// whatever is left out later. Throws Failure.
void Conversion::CheckPlan() const {
    const size_t count = options_.inputs.size();
    if (!RateFor(count) && count != 1 && options_.advance != Advance::Click)
        throw Failure("several input files need a rate (-r RATE)");
    FrameTimingFor(count);
}

// The largest image size a stage of `width` x `height` (0: from the images) shows.
Limits LimitsFor(uint32_t width, uint32_t height) {
    Limits limits;
    if (width)
        limits.maxWidth = std::min(limits.maxWidth, width);
    if (height)
        limits.maxHeight = std::min(limits.maxHeight, height);
    return limits;
}

// The stage: the options' size, or the largest shown image's.
Size Conversion::StageSize(const std::vector<Entry>& entries) const {
    Size stage;
    for (const Entry& e : entries) {
        stage.width = std::max(stage.width, e.size.width);
        stage.height = std::max(stage.height, e.size.height);
    }
    if (options_.stageWidth)
        stage.width = options_.stageWidth;
    if (options_.stageHeight)
        stage.height = options_.stageHeight;
    return stage;
}

// The most a picture is scaled up (the fill matrix's 16.16 scale holds 20 twips times this).
constexpr double kMaxScaleUp = 1600;

// Where each entry is shown and at what size it is stored. With --fit shrink the image is shown
// at its fitted size. With contain and cover every image is scaled to the stage (fitted whole or
// covering it): one shown smaller than it is is stored at the size shown (with cover, only the
// part on the stage), one shown larger is stored as it is and scaled by the movie.
void Conversion::PlanViews(std::vector<Entry>& entries) const {
    const Fit fit = options_.fit;
    const Size stage = StageSize(entries);
    for (Entry& e : entries) {
        e.stored = e.view = e.size;
        e.crop.reset();
        if (fit == Fit::Shrink)
            continue;
        const double w = e.info.ShownWidth(), h = e.info.ShownHeight();
        const double sx = stage.width / w, sy = stage.height / h;
        const double s =
            std::min(kMaxScaleUp, fit == Fit::Contain ? std::min(sx, sy) : std::max(sx, sy));
        e.view = {uint32_t(std::max(1.0, std::round(w * s))),
                  uint32_t(std::max(1.0, std::round(h * s)))};
        e.whole = e.view;
        e.onStage = {std::min(stage.width, e.whole.width), std::min(stage.height, e.whole.height)};
        if (s >= 1) {
            e.stored = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), {});
        } else if (fit == Fit::Contain) {
            e.stored = FitSize(e.view.width, e.view.height, {});
        } else {
            // Only the middle that covers the stage, at the stage's size.
            const auto Part = [](uint32_t stageSide, double scale, uint32_t side) {
                return std::clamp<uint32_t>(uint32_t(std::lround(stageSide / scale)), 1, side);
            };
            Region part;
            part.width = Part(stage.width, s, e.info.ShownWidth());
            part.height = Part(stage.height, s, e.info.ShownHeight());
            part.x = (e.info.ShownWidth() - part.width) / 2;
            part.y = (e.info.ShownHeight() - part.height) / 2;
            e.view = {std::min(stage.width, part.width), std::min(stage.height, part.height)};
            e.stored = FitSize(e.view.width, e.view.height, {});
            if (!(part == Region{0, 0, e.info.ShownWidth(), e.info.ShownHeight()}))
                e.crop = part;
        }
        e.scaled = e.stored.width < e.info.ShownWidth() || e.stored.height < e.info.ShownHeight();
    }
}

MovieSettings SettingsFor(Size stage, const FrameTiming& timing) {
    MovieSettings movie;
    movie.stageWidth = stage.width;
    movie.stageHeight = stage.height;
    movie.rate88 = timing.rate88;
    movie.frameCount = timing.frameCount;
    return movie;
}

// The movie of `entries` as planned, with `timing`; `compressed`: its header says CWS.
MovieSettings Conversion::MovieFor(const std::vector<Entry>& entries, const FrameTiming& timing,
                                   bool compressed) const {
    const size_t images = entries.size();
    MovieSettings movie = SettingsFor(StageSize(entries), timing);
    movie.fadeFrames = FadeFramesFor(timing, images);
    // One image has nowhere to go.
    movie.advance = images > 1 ? options_.advance : Advance::Time;
    movie.loops = options_.loop;
    // A timeline that stops on every image would stop a stream sound with it.
    movie.eventSound = ClickOnly(images);
    movie.compressed = compressed;
    movie.background = options_.background;
    movie.sound = Sound();
    return movie;
}

// What follows image `index` of `count`: with --no-loop the last one stops the movie.
ImageEnd Conversion::EndAfter(size_t index, size_t count) const {
    return index + 1 == count && !options_.loop ? ImageEnd::StopMovie : ImageEnd::Continue;
}

// The file's canonical path, or "" when it has none (it does not exist yet).
std::string RealPath(const std::string& path) {
    std::string real;
    if (char* p = ::realpath(path.c_str(), nullptr)) {
        real = p;
        std::free(p);
    }
    return real;
}

// ---- one image ---------------------------------------------------------------------------

// The prepared image has the size its header promised. Throws Failure.
void CheckShownSize(const PreparedImage& image, Size shown) {
    if (!(image.size == shown))
        throw Failure("JPEG data is corrupt (the image changed while being read)");
}

// Reads and prepares the entry's image at its planned size. Throws InputFailure.
const PreparedImage& Conversion::PrepareEntry(ImagePreparer& prep, const Entry& e,
                                              PassThroughCheck check) const {
    try {
        const PreparedImage& image = prep.PrepareFile(e.path, e.stored, check, e.crop);
        CheckShownSize(image, e.stored);
        return image;
    } catch (const std::exception& cause) {
        throw FailedInput(e, options_.inputs.size(), cause);
    }
}

const char* Conversion::FitText() const {
    return options_.stageWidth || options_.stageHeight ? "the stage" : "a player shows";
}

// With -v: the image's lines as it goes into the movie.
void Conversion::NoteImage(const Entry& e, const PreparedImage& image) const {
    if (!options_.verbose)
        return;
    const size_t count = options_.inputs.size();
    const Size source{e.info.ShownWidth(), e.info.ShownHeight()};
    if (options_.fit != Fit::Shrink) {
        if (!(e.whole == source) || !(e.onStage == e.whole)) {
            NoteImageFitted(err_, e.index, count, e.path, SizeText(source), SizeText(e.whole),
                            e.whole.width > source.width, options_.fit == Fit::Cover,
                            e.onStage == e.whole ? "" : SizeText(e.onStage));
        }
    } else if (image.scaled) {
        NoteImageScaled(err_, e.index, count, e.path, SizeText(image.sourceSize), FitText(),
                        SizeText(image.size));
    }
    NoteImageDone(err_, e.index, count, e.path, image.description);
}

// ---- writing the images ------------------------------------------------------------------

// Several images, read and prepared two at a time, written strictly in order. With --skip-bad an
// image found bad is left out (with its line) in its turn and the next one written on.
class Conversion::Pipeline {
public:
    Pipeline(const Conversion& run, const std::vector<Entry>& entries, SwfWriter& writer,
             uint32_t framesPerImage)
        : run_(run), entries_(entries), writer_(writer), framesPerImage_(framesPerImage) {}

    // Throws the first failure: InputFailure for an input, Failure for the movie.
    void Run(int threads) {
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back([this] { Work(); });
        Work();
        for (auto& h : helpers)
            h.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

    // The places (in the entries) of the images left out, in order.
    const std::vector<size_t>& LeftOut() const { return leftOut_; }
    // The images written, in order.
    const std::vector<PlacedImage>& Placed() const { return placed_; }

private:
    void Work() {
        std::unique_ptr<ImagePreparer> prep;
        try {
            prep = std::make_unique<ImagePreparer>(run_.options_.quality);
        } catch (const std::exception& e) {
            Fail(std::make_exception_ptr(Failure(Reason(e))));
            return;
        }
        while (const std::optional<size_t> i = Take()) {
            const PreparedImage* image = nullptr;
            std::optional<InputFailure> bad;
            try {
                image = &run_.PrepareEntry(*prep, entries_[*i], PassThroughCheck::Now);
            } catch (const InputFailure& f) {
                bad = f;
            }
            // Images are written in order; a failure is reported for the first bad one.
            if (!WaitForTurn(*i))
                return;
            std::exception_ptr failure;
            if (bad && run_.options_.skipBad) {
                ReportInputFailure(run_.err_, *bad);
                leftOut_.push_back(*i); // only the thread whose turn it is gets here
            } else if (bad) {
                failure = std::make_exception_ptr(*bad);
            } else {
                try {
                    Write(*i, *image);
                } catch (const std::exception& e) {
                    failure = std::make_exception_ptr(Failure(Reason(e)));
                }
            }
            if (!EndTurn(failure))
                return;
        }
    }

    // The next image to prepare; nothing when all are taken or the movie has failed.
    std::optional<size_t> Take() {
        std::lock_guard lk(m_);
        if (failed_ || next_ >= entries_.size())
            return std::nullopt;
        return next_++;
    }

    // Waits until image `i` is next to be written; false when the movie has failed meanwhile.
    bool WaitForTurn(size_t i) {
        std::unique_lock lk(m_);
        cv_.wait(lk, [&] { return turn_ == i || failed_; });
        return !failed_;
    }

    // Passes the turn on, or ends the movie with `failure`; false when the movie has failed.
    bool EndTurn(std::exception_ptr failure) {
        std::lock_guard lk(m_);
        if (failure) {
            failed_ = true;
            failure_ = failure;
        } else {
            ++turn_;
        }
        cv_.notify_all();
        return !failed_;
    }

    void Write(size_t i, const PreparedImage& image) {
        run_.NoteImage(entries_[i], image);
        const Entry& e = entries_[i];
        writer_.AddImage(image.jpeg, image.size.width, image.size.height, e.view.width,
                         e.view.height, framesPerImage_, run_.EndAfter(i, entries_.size()));
        placed_.push_back({i, writer_.LastImageAt(), image.jpeg.size()});
    }

    void Fail(std::exception_ptr failure) {
        std::lock_guard lk(m_);
        if (!failed_) {
            failed_ = true;
            failure_ = std::move(failure);
        }
        cv_.notify_all();
    }

    const Conversion& run_;
    const std::vector<Entry>& entries_;
    SwfWriter& writer_;
    uint32_t framesPerImage_;
    std::mutex m_;
    std::condition_variable cv_;
    size_t next_ = 0, turn_ = 0;
    bool failed_ = false;
    std::exception_ptr failure_;
    std::vector<size_t> leftOut_;
    std::vector<PlacedImage> placed_;
};

// One image, ending the movie. When it passes through unchanged, its check runs while it is
// written and synced; the file takes its name only after both. Throws InputFailure for the
// image, Failure for the movie.
void Conversion::WriteOnlyImage(const Entry& e, uint32_t frames, SwfWriter& writer,
                                OutputFile& out) const {
    ImagePreparer prep(options_.quality);
    const PreparedImage& image = PrepareEntry(prep, e, PassThroughCheck::Later);
    std::exception_ptr damage;
    std::thread check;
    if (image.checkPending) {
        check = std::thread([&] {
            try {
                prep.CheckPending();
            } catch (const std::exception& cause) {
                damage = std::make_exception_ptr(FailedInput(e, options_.inputs.size(), cause));
            }
        });
    }
    std::exception_ptr problem;
    try {
        NoteImage(e, image);
        writer.AddImage(image.jpeg, image.size.width, image.size.height, e.view.width,
                        e.view.height, frames, EndAfter(0, 1));
        writer.End();
        out.Sync();
    } catch (const std::exception& cause) {
        problem = std::make_exception_ptr(Failure(Reason(cause)));
    }
    if (check.joinable())
        check.join();
    if (damage)
        std::rethrow_exception(damage);
    if (problem)
        std::rethrow_exception(problem);
}

// The entries but those at `leftOut` (in order).
std::vector<Entry> Rest(const std::vector<Entry>& entries, const std::vector<size_t>& leftOut) {
    std::vector<Entry> rest;
    for (size_t i = 0, k = 0; i < entries.size(); ++i)
        if (k < leftOut.size() && leftOut[k] == i)
            ++k;
        else
            rest.push_back(entries[i]);
    return rest;
}

// Whether the movie written without the entries at `leftOut` is, once its frame count is
// corrected, the movie of the rest: the same stage, the same last image, an uncompressed header.
bool Conversion::EndsEarlyAsTheRest(const std::vector<Entry>& entries,
                                    const std::vector<size_t>& leftOut) const {
    // The buttons of a show advanced by the viewer name frames of the movie as announced.
    if (options_.advance != Advance::Time || options_.compress ||
        leftOut.size() == entries.size() ||
        (!options_.loop && leftOut.back() + 1 == entries.size()))
        return false;
    const std::vector<Entry> rest = Rest(entries, leftOut);
    const FrameTiming all = FrameTimingFor(entries.size());
    const FrameTiming part = FrameTimingFor(rest.size());
    return StageSize(rest) == StageSize(entries) && all.rate88 == part.rate88 &&
           all.framesPerImage == part.framesPerImage &&
           FadeFramesFor(all, entries.size()) == FadeFramesFor(part, rest.size());
}

// Whether the images of the movie without the entries at `leftOut` are shown as in the movie of
// all: always with --fit shrink, else only on the same stage.
bool Conversion::ViewsKept(const std::vector<Entry>& entries,
                           const std::vector<size_t>& leftOut) const {
    if (options_.fit == Fit::Shrink)
        return true;
    const std::vector<Entry> rest = Rest(entries, leftOut);
    return StageSize(rest) == StageSize(entries);
}

// Closes a descriptor when it goes.
class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() { ::close(fd_); }
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;

private:
    int fd_;
};

// n bytes of the file `fd` from `offset`. Throws Failure.
void ReadDraft(int fd, uint8_t* to, size_t n, uint64_t offset) {
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            throw Failure(std::string("cannot read the movie written so far: ") +
                          (got < 0 ? std::strerror(errno) : "it is shorter than written"));
        }
        to += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
}

// The movie's bytes on their way to the file: deflated after the header when compressed.
struct MovieStream {
    MovieStream(int fd, const std::string& name, bool compressed)
        : file(fd, name), zlib(compressed ? std::make_unique<ZlibSink>(file, kZlibLevel) : nullptr),
          writer(zlib ? static_cast<OutputSink&>(*zlib) : file) {}

    FdSink file;
    std::unique_ptr<ZlibSink> zlib;
    SwfWriter writer;
};

// Writes the movie of the images in `placed` into `out`, copying each one's JPEG data from the
// movie written before (`draft`, uncompressed): no image is read, checked or prepared again.
void Conversion::WriteFromDraft(const std::vector<Entry>& entries,
                                const std::vector<PlacedImage>& placed, int draft,
                                OutputFile& out) const {
    std::vector<Entry> kept;
    for (const PlacedImage& p : placed)
        kept.push_back(entries[p.entry]);
    const FrameTiming timing = FrameTimingFor(kept.size());
    MovieStream stream(out.Fd(), options_.output, options_.compress);
    SwfWriter& writer = stream.writer;
    writer.Begin(MovieFor(kept, timing, options_.compress));
    std::vector<uint8_t> jpeg;
    for (size_t k = 0; k < placed.size(); ++k) {
        jpeg.resize(placed[k].size);
        ReadDraft(draft, jpeg.data(), jpeg.size(), placed[k].at);
        writer.AddImage(jpeg, kept[k].stored.width, kept[k].stored.height, kept[k].view.width,
                        kept[k].view.height, timing.framesPerImage, EndAfter(k, kept.size()));
    }
    writer.End();
}

// Writes the movie of `entries` and gives it its name. With --skip-bad, images found bad while
// written are left out as it goes; the movie is finished as the movie of the rest by correcting
// its frame count where that is all that differs, else written once more from the images already
// in it. With --skip-bad and -z the first writing is a plain draft, since a compressed header
// cannot be corrected. Where the movie goes to a device, nothing is committed when images were
// left out, and the caller writes the rest again. Throws InputFailure for an image found bad
// while written (without --skip-bad, or the only one), Failure for anything else.
Written Conversion::WriteMovie(const std::vector<Entry>& entries, const FrameTiming& timing) const {
    try {
        OutputFile out(options_.output);
        const bool draft =
            options_.skipBad && options_.compress && entries.size() > 1 && out.CanRestart();
        MovieStream stream(out.Fd(), options_.output, options_.compress && !draft);
        SwfWriter& writer = stream.writer;
        writer.Begin(MovieFor(entries, timing, options_.compress && !draft));
        Written written;
        if (entries.size() == 1 && Cores() > 1) {
            WriteOnlyImage(entries[0], timing.framesPerImage, writer, out);
        } else {
            Pipeline pipeline(*this, entries, writer, timing.framesPerImage);
            pipeline.Run(entries.size() > 1 && Cores() > 1 ? 2 : 1);
            written.leftOut = pipeline.LeftOut();
            if (!draft && written.leftOut.empty()) {
                writer.End();
            } else if (!draft && EndsEarlyAsTheRest(entries, written.leftOut)) {
                writer.EndEarly();
            } else if (written.leftOut.size() == entries.size() || !out.CanRestart() ||
                       !ViewsKept(entries, written.leftOut)) {
                return written;
            } else {
                stream.file.Finish();
                const int draftFd = out.Restart();
                const FdCloser closer(draftFd);
                WriteFromDraft(entries, pipeline.Placed(), draftFd, out);
            }
        }
        out.Commit();
        written.committed = true;
        return written;
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& f) {
        throw Failure(Reason(f));
    }
}

// ---- the stages of a conversion ----------------------------------------------------------

// Checks the `inputs` taken in turn from `next` until none is left; a failing one's reason goes
// into `reasons`.
void CheckTaken(const std::vector<std::string>& inputs, int quality, std::atomic<size_t>& next,
                std::vector<std::string>& reasons) {
    std::unique_ptr<ImagePreparer> prep;
    for (size_t i = next++; i < reasons.size(); i = next++) {
        try {
            if (!prep)
                prep = std::make_unique<ImagePreparer>(quality);
            prep->CheckFile(inputs[i]);
        } catch (const std::exception& e) {
            reasons[i] = Reason(e);
            if (reasons[i].empty())
                reasons[i] = "cannot be checked";
        }
    }
}

// Every input as a conversion checks it, two at a time, lines in input order; then the sound
// track, if any.
int Conversion::Check() const {
    const std::vector<std::string>& inputs = options_.inputs;
    const size_t count = inputs.size();
    std::vector<std::string> reasons(count);
    std::atomic<size_t> next{0};
    std::thread helper;
    if (count > 1 && Cores() > 1) {
        helper = std::thread(CheckTaken, std::cref(inputs), options_.quality, std::ref(next),
                             std::ref(reasons));
    }
    CheckTaken(inputs, options_.quality, next, reasons);
    if (helper.joinable())
        helper.join();
    int status = kExitDone;
    for (size_t i = 0; i < count; ++i) {
        if (!reasons[i].empty()) {
            ReportInput(err_, i, count, inputs[i], reasons[i]);
            status = kExitFailed;
        }
    }
    if (!options_.audio.empty()) {
        try {
            LoadSoundTrack(options_.audio);
        } catch (const Failure& f) {
            Report(err_, f.what());
            status = kExitFailed;
        }
    }
    return status;
}

// Every input's header, before anything is written: a bad file fails (or, with --skip-bad, is
// left out with its line), and the stage is known. Throws InputFailure, or Failure when the movie
// would replace one of its own pictures (a hard link of an input may be replaced, the picture
// stays).
std::vector<Entry> Conversion::InspectInputs() const {
    const size_t count = options_.inputs.size();
    const Limits limits = LimitsFor(options_.stageWidth, options_.stageHeight);
    const std::string outReal = RealPath(options_.output);
    std::vector<Entry> entries;
    entries.reserve(count);
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < count; ++i) {
        Entry e;
        e.index = i;
        e.path = options_.inputs[i];
        if (!outReal.empty() && RealPath(e.path) == outReal) {
            throw Failure(options_.output +
                          ": is also an input file; the movie would overwrite it");
        }
        try {
            e.info = ReadJpegHeader(e.path, scratch);
        } catch (const std::exception& cause) {
            const InputFailure failure = FailedInput(e, count, cause);
            if (!options_.skipBad)
                throw failure;
            ReportInputFailure(err_, failure);
            continue;
        }
        e.size = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), limits);
        e.scaled = !(e.size == Size{e.info.ShownWidth(), e.info.ShownHeight()});
        entries.push_back(std::move(e));
    }
    return entries;
}

// Writes the movie of what is left of `entries`. Images found damaged while the movie is written
// are, with --skip-bad, left out (with their lines) as it goes, in one pass; the movie is written
// again from the rest only when it goes to a device, or when the only image left fails. Returns
// the timing written, or nothing when no image is left. Throws InputFailure or Failure.
std::optional<FrameTiming> Conversion::WriteLeavingOutBad(std::vector<Entry>& entries) const {
    while (!entries.empty()) {
        PlanViews(entries);
        const FrameTiming timing = FrameTimingFor(entries.size());
        try {
            const Written written = WriteMovie(entries, timing);
            for (auto at = written.leftOut.rbegin(); at != written.leftOut.rend(); ++at)
                entries.erase(entries.begin() + std::ptrdiff_t(*at));
            if (written.committed && written.leftOut.empty())
                return timing;
            if (written.committed)
                return FrameTimingFor(entries.size());
        } catch (const InputFailure& f) {
            if (!options_.skipBad)
                throw;
            ReportInputFailure(err_, f);
            std::erase_if(entries, [&](const Entry& e) { return e.index == f.index; });
        }
    }
    return std::nullopt;
}

// What was written: a note on scaled images, and with -v the movie's figures.
void Conversion::ReportMovie(const std::vector<Entry>& entries, const FrameTiming& timing) const {
    const size_t scaled = options_.fit != Fit::Shrink
                              ? 0
                              : std::count_if(entries.begin(), entries.end(),
                                              [](const Entry& e) { return e.scaled; });
    if (scaled > 0 && !options_.verbose)
        NoteScaledCount(err_, scaled, entries.size(), FitText());
    if (options_.verbose) {
        ReportWritten(err_, options_.output, entries.size(), timing.frameCount,
                      timing.rate88 / 256.0);
    }
}

// With -v: the sound track as it goes into the movie.
void Conversion::NoteSoundTrack() const {
    if (!options_.verbose || !track_)
        return;
    const SoundTrack& t = *track_;
    char text[200];
    std::snprintf(text, sizeof text, ": %s, %u Hz %s, %.2f s",
                  t.converted ? "converted to MP3" : "MP3", t.frames.sampleRate,
                  t.frames.mono ? "mono" : "stereo", t.Seconds());
    Report(err_, "sound track " + options_.audio + text);
}

// The sound track first: a file that cannot be used stops the conversion before anything is
// written.
int Conversion::Run() {
    if (!options_.audio.empty()) {
        track_ = LoadSoundTrack(options_.audio);
        // One image without a rate is shown as long as the track plays.
        if (options_.spreadOverAudio || (!options_.rate && options_.inputs.size() == 1))
            spreadSeconds_ = track_->Seconds();
        NoteSoundTrack();
    }
    CheckPlan();
    if (CrossfadeLowered()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "note: crossfade lowered to %g s, half the time each image is shown",
                      0.5 / *RateFor(options_.inputs.size()));
        Report(err_, text);
    }
    std::vector<Entry> entries = InspectInputs();
    const std::optional<FrameTiming> timing = WriteLeavingOutBad(entries);
    if (!timing)
        return kExitFailed; // every input was left out
    ReportMovie(entries, *timing);
    return entries.size() < options_.inputs.size() ? kExitInputsLeftOut : kExitDone;
}

} // namespace

int Convert(const Options& options, std::FILE* err) {
    Conversion conversion(options, err);
    return options.check ? conversion.Check() : conversion.Run();
}

std::vector<uint8_t> MovieFromMemory(std::span<const uint8_t> jpeg, const Limits& limits,
                                     int quality) {
    const std::optional<JpegInfo> head = InspectJpegHeader(jpeg);
    if (!head)
        throw JpegFailure(JpegProblem::Truncated, "JPEG data is truncated");
    const Size size = FitSize(head->ShownWidth(), head->ShownHeight(), limits);
    ImagePreparer prep(quality);
    const PreparedImage& image = prep.Prepare(jpeg, size);
    CheckShownSize(image, size);
    MemorySink sink;
    SwfWriter writer(sink);
    const FrameTiming timing = SingleFrameTiming();
    writer.Begin(SettingsFor(size, timing));
    writer.AddImage(image.jpeg, size.width, size.height, timing.framesPerImage, ImageEnd::Continue);
    writer.End();
    return sink.Bytes();
}

} // namespace j2s
