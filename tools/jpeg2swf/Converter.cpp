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

InputFailure FailedInput(const Entry& e, const Options& options, const std::exception& cause) {
    return InputFailure(e.index, options.inputs.size(), e.path, Reason(cause));
}

// ---- the plan ----------------------------------------------------------------------------

// Whether the viewer alone moves the show on (which needs two images).
bool ClickOnly(const Options& options, size_t images) {
    return options.advance == Advance::Click && images > 1;
}

// The crossfade's frames in a show the viewer moves on: its seconds at 12 frames a second.
uint32_t ClickFadeFrames(const Options& options) {
    if (!(options.crossfade > 0))
        return 0;
    return uint32_t(std::max(
        1.0, std::round(std::fmin(options.crossfade, kMaxFrames) * kFadeMinRate88 / 256.0)));
}

// Images a second: as requested, or spread over the sound track.
std::optional<double> RateFor(const Options& options, size_t images) {
    if (options.spreadSeconds > 0)
        return double(images) / options.spreadSeconds;
    return options.rate;
}

// The timing for `images` images at the requested rate; one still frame without a rate. A show
// the viewer moves on holds each image on one frame, then its crossfade, at 12 frames a second.
// Throws Failure when the rate cannot be shown.
FrameTiming FrameTimingFor(const Options& options, size_t images) {
    if (ClickOnly(options, images)) {
        const uint64_t perImage = 1 + uint64_t{ClickFadeFrames(options)};
        const uint64_t total = perImage * images;
        if (total > kMaxFrames) {
            throw Failure(std::to_string(images) + " image(s) with this crossfade need " +
                          std::to_string(total) + " frames; a movie may have at most " +
                          std::to_string(kMaxFrames));
        }
        return FrameTiming{kFadeMinRate88, uint32_t(perImage), uint32_t(total),
                           perImage * 256.0 / kFadeMinRate88, 0};
    }
    const std::optional<double> rate = RateFor(options, images);
    if (!rate)
        return SingleFrameTiming();
    // A crossfade, and a click or key that skips ahead (between two images or more), need
    // frames enough to be smooth and to answer at once.
    const bool quick = (options.crossfade > 0 || options.advance == Advance::Both) && images > 1;
    if (options.sound && !quick) {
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
uint32_t FadeFramesFor(const Options& options, const FrameTiming& timing, size_t images) {
    if (ClickOnly(options, images))
        return ClickFadeFrames(options);
    return RateFor(options, images) && images > 1 ? CrossfadeFrames(timing, options.crossfade) : 0;
}

// How the show of `images` images advances (one image has nowhere to go).
void SetAdvance(MovieSettings& movie, const Options& options, size_t images) {
    movie.advance = images > 1 ? options.advance : Advance::Time;
    movie.loops = options.loop;
    // A timeline that stops on every image would stop a stream sound with it.
    movie.eventSound = ClickOnly(options, images);
}

// The crossfade asked for is longer than half the time each image is shown.
bool CrossfadeLowered(const Options& options) {
    const std::optional<double> rate = RateFor(options, options.inputs.size());
    return rate && options.inputs.size() > 1 && !ClickOnly(options, options.inputs.size()) &&
           options.crossfade > 0.5 / *rate;
}

// The options as a plan: several inputs need a rate, and the rate must suit the movie as listed,
// whatever is left out later. Throws Failure.
void CheckPlan(const Options& options) {
    const size_t count = options.inputs.size();
    if (!RateFor(options, count) && count != 1 && options.advance != Advance::Click)
        throw Failure("several input files need a rate (-r RATE)");
    FrameTimingFor(options, count);
}

// The largest image size the movie shows.
Limits LimitsFor(const Options& options) {
    Limits limits;
    if (options.stageWidth)
        limits.maxWidth = std::min(limits.maxWidth, options.stageWidth);
    if (options.stageHeight)
        limits.maxHeight = std::min(limits.maxHeight, options.stageHeight);
    return limits;
}

// The stage: the options' size, or the largest shown image's.
Size StageSize(const Options& options, const std::vector<Entry>& entries) {
    Size stage;
    for (const Entry& e : entries) {
        stage.width = std::max(stage.width, e.size.width);
        stage.height = std::max(stage.height, e.size.height);
    }
    if (options.stageWidth)
        stage.width = options.stageWidth;
    if (options.stageHeight)
        stage.height = options.stageHeight;
    return stage;
}

// The most a picture is scaled up (the fill matrix's 16.16 scale holds 20 twips times this).
constexpr double kMaxScaleUp = 1600;

// Where each entry is shown and at what size it is stored. With --fit shrink the image is shown
// at its fitted size. With contain and cover every image is scaled to the stage (fitted whole or
// covering it): one shown smaller than it is is stored at the size shown (with cover, only the
// part on the stage), one shown larger is stored as it is and scaled by the movie.
void PlanViews(const Options& options, std::vector<Entry>& entries) {
    const Size stage = StageSize(options, entries);
    for (Entry& e : entries) {
        e.stored = e.view = e.size;
        e.crop.reset();
        if (options.fit == Fit::Shrink)
            continue;
        const double w = e.info.ShownWidth(), h = e.info.ShownHeight();
        const double sx = stage.width / w, sy = stage.height / h;
        const double s = std::min(kMaxScaleUp, options.fit == Fit::Contain ? std::min(sx, sy)
                                                                           : std::max(sx, sy));
        e.view = {uint32_t(std::max(1.0, std::round(w * s))),
                  uint32_t(std::max(1.0, std::round(h * s)))};
        e.whole = e.view;
        e.onStage = {std::min(stage.width, e.whole.width), std::min(stage.height, e.whole.height)};
        if (s >= 1) {
            e.stored = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), {});
        } else if (options.fit == Fit::Contain) {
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

// What follows image `index` of `count`: with --no-loop the last one stops the movie.
ImageEnd EndAfter(const Options& options, size_t index, size_t count) {
    return index + 1 == count && !options.loop ? ImageEnd::StopMovie : ImageEnd::Continue;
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
const PreparedImage& PrepareEntry(ImagePreparer& prep, const Entry& e, const Options& options,
                                  PassThroughCheck check) {
    try {
        const PreparedImage& image = prep.PrepareFile(e.path, e.stored, check, e.crop);
        CheckShownSize(image, e.stored);
        return image;
    } catch (const std::exception& cause) {
        throw FailedInput(e, options, cause);
    }
}

const char* FitText(const Options& o) {
    return o.stageWidth || o.stageHeight ? "the stage" : "a player shows";
}

// With -v: the image's lines as it goes into the movie.
void NoteImage(const Options& o, std::FILE* err, const Entry& e, const PreparedImage& image) {
    if (!o.verbose)
        return;
    const size_t count = o.inputs.size();
    const Size source{e.info.ShownWidth(), e.info.ShownHeight()};
    if (o.fit != Fit::Shrink) {
        if (!(e.whole == source) || !(e.onStage == e.whole)) {
            NoteImageFitted(err, e.index, count, e.path, SizeText(source), SizeText(e.whole),
                            e.whole.width > source.width, o.fit == Fit::Cover,
                            e.onStage == e.whole ? "" : SizeText(e.onStage));
        }
    } else if (image.scaled) {
        NoteImageScaled(err, e.index, count, e.path, SizeText(image.sourceSize), FitText(o),
                        SizeText(image.size));
    }
    NoteImageDone(err, e.index, count, e.path, image.description);
}

// ---- writing the images ------------------------------------------------------------------

// An image as it lies in a movie written uncompressed: its place in the entries, and where its
// JPEG data is.
struct PlacedImage {
    size_t entry = 0;
    uint64_t at = 0;
    size_t size = 0;
};

// Several images, read and prepared two at a time, written strictly in order. With --skip-bad an
// image found bad is left out (with its line) in its turn and the next one written on.
class Pipeline {
public:
    Pipeline(const Options& o, const std::vector<Entry>& entries, SwfWriter& writer,
             uint32_t framesPerImage, std::FILE* err)
        : options_(o), entries_(entries), writer_(writer), framesPerImage_(framesPerImage),
          err_(err) {}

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
            prep = std::make_unique<ImagePreparer>(options_.quality);
        } catch (const std::exception& e) {
            Fail(std::make_exception_ptr(Failure(Reason(e))));
            return;
        }
        while (const std::optional<size_t> i = Take()) {
            const PreparedImage* image = nullptr;
            std::optional<InputFailure> bad;
            try {
                image = &PrepareEntry(*prep, entries_[*i], options_, PassThroughCheck::Now);
            } catch (const InputFailure& f) {
                bad = f;
            }
            // Images are written in order; a failure is reported for the first bad one.
            if (!WaitForTurn(*i))
                return;
            std::exception_ptr failure;
            if (bad && options_.skipBad) {
                ReportInputFailure(err_, *bad);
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
        NoteImage(options_, err_, entries_[i], image);
        const Entry& e = entries_[i];
        writer_.AddImage(image.jpeg, image.size.width, image.size.height, e.view.width,
                         e.view.height, framesPerImage_, EndAfter(options_, i, entries_.size()));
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

    const Options& options_;
    const std::vector<Entry>& entries_;
    SwfWriter& writer_;
    uint32_t framesPerImage_;
    std::FILE* err_;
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
void WriteOnlyImage(const Options& options, const Entry& e, uint32_t frames, SwfWriter& writer,
                    OutputFile& out, std::FILE* err) {
    ImagePreparer prep(options.quality);
    const PreparedImage& image = PrepareEntry(prep, e, options, PassThroughCheck::Later);
    std::exception_ptr damage;
    std::thread check;
    if (image.checkPending) {
        check = std::thread([&] {
            try {
                prep.CheckPending();
            } catch (const std::exception& cause) {
                damage = std::make_exception_ptr(FailedInput(e, options, cause));
            }
        });
    }
    std::exception_ptr problem;
    try {
        NoteImage(options, err, e, image);
        writer.AddImage(image.jpeg, image.size.width, image.size.height, e.view.width,
                        e.view.height, frames, EndAfter(options, 0, 1));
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

// What WriteMovie() did.
struct Written {
    std::vector<size_t> leftOut; // places (in the entries) of images found bad, in order
    bool committed = false;      // the movie has its name
};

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
bool EndsEarlyAsTheRest(const Options& options, const std::vector<Entry>& entries,
                        const std::vector<size_t>& leftOut) {
    // The buttons of a show advanced by the viewer name frames of the movie as announced.
    if (options.advance != Advance::Time || options.compress || leftOut.size() == entries.size() ||
        (!options.loop && leftOut.back() + 1 == entries.size()))
        return false;
    const std::vector<Entry> rest = Rest(entries, leftOut);
    const FrameTiming all = FrameTimingFor(options, entries.size());
    const FrameTiming part = FrameTimingFor(options, rest.size());
    return StageSize(options, rest) == StageSize(options, entries) && all.rate88 == part.rate88 &&
           all.framesPerImage == part.framesPerImage &&
           FadeFramesFor(options, all, entries.size()) == FadeFramesFor(options, part, rest.size());
}

// Whether the images of the movie without the entries at `leftOut` are shown as in the movie of
// all: always with --fit shrink, else only on the same stage.
bool ViewsKept(const Options& options, const std::vector<Entry>& entries,
               const std::vector<size_t>& leftOut) {
    if (options.fit == Fit::Shrink)
        return true;
    const std::vector<Entry> rest = Rest(entries, leftOut);
    return StageSize(options, rest) == StageSize(options, entries);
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

// Writes the movie of the images in `placed` into `out`, copying each one's JPEG data from the
// movie written before (`draft`, uncompressed): no image is read, checked or prepared again.
void WriteFromDraft(const Options& options, const std::vector<Entry>& entries,
                    const std::vector<PlacedImage>& placed, int draft, OutputFile& out) {
    std::vector<Entry> kept;
    for (const PlacedImage& p : placed)
        kept.push_back(entries[p.entry]);
    const FrameTiming timing = FrameTimingFor(options, kept.size());
    FdSink file(out.Fd(), options.output);
    std::unique_ptr<ZlibSink> zlib;
    if (options.compress)
        zlib = std::make_unique<ZlibSink>(file, kZlibLevel);
    SwfWriter writer(zlib ? static_cast<OutputSink&>(*zlib) : file);
    MovieSettings movie = SettingsFor(StageSize(options, kept), timing);
    movie.fadeFrames = FadeFramesFor(options, timing, kept.size());
    SetAdvance(movie, options, kept.size());
    movie.compressed = options.compress;
    movie.background = options.background;
    movie.sound = options.sound;
    writer.Begin(movie);
    std::vector<uint8_t> jpeg;
    for (size_t k = 0; k < placed.size(); ++k) {
        jpeg.resize(placed[k].size);
        ReadDraft(draft, jpeg.data(), jpeg.size(), placed[k].at);
        writer.AddImage(jpeg, kept[k].stored.width, kept[k].stored.height, kept[k].view.width,
                        kept[k].view.height, timing.framesPerImage,
                        EndAfter(options, k, kept.size()));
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
Written WriteMovie(const Options& options, const std::vector<Entry>& entries,
                   const FrameTiming& timing, std::FILE* err) {
    try {
        OutputFile out(options.output);
        const bool draft =
            options.skipBad && options.compress && entries.size() > 1 && out.CanRestart();
        FdSink file(out.Fd(), options.output);
        std::unique_ptr<ZlibSink> zlib;
        if (options.compress && !draft)
            zlib = std::make_unique<ZlibSink>(file, kZlibLevel);
        SwfWriter writer(zlib ? static_cast<OutputSink&>(*zlib) : file);
        MovieSettings movie = SettingsFor(StageSize(options, entries), timing);
        movie.fadeFrames = FadeFramesFor(options, timing, entries.size());
        SetAdvance(movie, options, entries.size());
        movie.compressed = options.compress && !draft;
        movie.background = options.background;
        movie.sound = options.sound;
        writer.Begin(movie);
        Written written;
        if (entries.size() == 1 && Cores() > 1) {
            WriteOnlyImage(options, entries[0], timing.framesPerImage, writer, out, err);
        } else {
            Pipeline pipeline(options, entries, writer, timing.framesPerImage, err);
            pipeline.Run(entries.size() > 1 && Cores() > 1 ? 2 : 1);
            written.leftOut = pipeline.LeftOut();
            if (!draft && written.leftOut.empty()) {
                writer.End();
            } else if (!draft && EndsEarlyAsTheRest(options, entries, written.leftOut)) {
                writer.EndEarly();
            } else if (written.leftOut.size() == entries.size() || !out.CanRestart() ||
                       !ViewsKept(options, entries, written.leftOut)) {
                return written;
            } else {
                file.Finish();
                const int draftFd = out.Restart();
                const FdCloser closer(draftFd);
                WriteFromDraft(options, entries, pipeline.Placed(), draftFd, out);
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

// Checks the inputs taken in turn from `next` until none is left; a failing one's reason goes
// into `reasons`.
void CheckTaken(const Options& options, std::atomic<size_t>& next,
                std::vector<std::string>& reasons) {
    std::unique_ptr<ImagePreparer> prep;
    for (size_t i = next++; i < reasons.size(); i = next++) {
        try {
            if (!prep)
                prep = std::make_unique<ImagePreparer>(options.quality);
            prep->CheckFile(options.inputs[i]);
        } catch (const std::exception& e) {
            reasons[i] = Reason(e);
            if (reasons[i].empty())
                reasons[i] = "cannot be checked";
        }
    }
}

// --check: every input as a conversion checks it, two at a time; lines in input order.
int CheckInputs(const Options& options, std::FILE* err) {
    const size_t count = options.inputs.size();
    std::vector<std::string> reasons(count);
    std::atomic<size_t> next{0};
    std::thread helper;
    if (count > 1 && Cores() > 1)
        helper = std::thread(CheckTaken, std::cref(options), std::ref(next), std::ref(reasons));
    CheckTaken(options, next, reasons);
    if (helper.joinable())
        helper.join();
    int status = kExitDone;
    for (size_t i = 0; i < count; ++i) {
        if (!reasons[i].empty()) {
            ReportInput(err, i, count, options.inputs[i], reasons[i]);
            status = kExitFailed;
        }
    }
    return status;
}

// Every input's header, before anything is written: a bad file fails (or, with --skip-bad, is
// left out with its line), and the stage is known. Throws InputFailure, or Failure when the movie
// would replace one of its own pictures (a hard link of an input may be replaced, the picture
// stays).
std::vector<Entry> InspectInputs(const Options& options, std::FILE* err) {
    const size_t count = options.inputs.size();
    const Limits limits = LimitsFor(options);
    const std::string outReal = RealPath(options.output);
    std::vector<Entry> entries;
    entries.reserve(count);
    std::vector<uint8_t> scratch;
    for (size_t i = 0; i < count; ++i) {
        Entry e;
        e.index = i;
        e.path = options.inputs[i];
        if (!outReal.empty() && RealPath(e.path) == outReal)
            throw Failure(options.output + ": is also an input file; the movie would overwrite it");
        try {
            e.info = ReadJpegHeader(e.path, scratch);
        } catch (const std::exception& cause) {
            const InputFailure failure = FailedInput(e, options, cause);
            if (!options.skipBad)
                throw failure;
            ReportInputFailure(err, failure);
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
std::optional<FrameTiming> WriteLeavingOutBad(const Options& options, std::vector<Entry>& entries,
                                              std::FILE* err) {
    while (!entries.empty()) {
        PlanViews(options, entries);
        const FrameTiming timing = FrameTimingFor(options, entries.size());
        try {
            const Written written = WriteMovie(options, entries, timing, err);
            for (auto at = written.leftOut.rbegin(); at != written.leftOut.rend(); ++at)
                entries.erase(entries.begin() + std::ptrdiff_t(*at));
            if (written.committed && written.leftOut.empty())
                return timing;
            if (written.committed)
                return FrameTimingFor(options, entries.size());
        } catch (const InputFailure& f) {
            if (!options.skipBad)
                throw;
            ReportInputFailure(err, f);
            std::erase_if(entries, [&](const Entry& e) { return e.index == f.index; });
        }
    }
    return std::nullopt;
}

// What was written: a note on scaled images, and with -v the movie's figures.
void ReportMovie(const Options& options, const std::vector<Entry>& entries,
                 const FrameTiming& timing, std::FILE* err) {
    const size_t scaled = options.fit != Fit::Shrink
                              ? 0
                              : std::count_if(entries.begin(), entries.end(),
                                              [](const Entry& e) { return e.scaled; });
    if (scaled > 0 && !options.verbose)
        NoteScaledCount(err, scaled, entries.size(), FitText(options));
    if (options.verbose) {
        ReportWritten(err, options.output, entries.size(), timing.frameCount,
                      timing.rate88 / 256.0);
    }
}

// With -v: the sound track as it goes into the movie.
void NoteSoundTrack(const Options& options, std::FILE* err) {
    if (!options.verbose || !options.sound)
        return;
    const SoundTrack& t = *options.sound;
    char text[200];
    std::snprintf(text, sizeof text, ": %s, %u Hz %s, %.2f s",
                  t.converted ? "converted to MP3" : "MP3", t.frames.sampleRate,
                  t.frames.mono ? "mono" : "stereo", t.Seconds());
    Report(err, "sound track " + options.audio + text);
}

} // namespace

int Convert(const Options& given, std::FILE* err) {
    // The sound track first: a file that cannot be used stops the conversion before anything is
    // written.
    std::optional<SoundTrack> track;
    if (given.check) {
        int status = CheckInputs(given, err);
        if (!given.audio.empty()) {
            try {
                LoadSoundTrack(given.audio);
            } catch (const Failure& f) {
                Report(err, f.what());
                status = kExitFailed;
            }
        }
        return status;
    }
    Options options = given;
    if (!given.audio.empty()) {
        track = LoadSoundTrack(given.audio);
        options.sound = &*track;
        // One image without a rate is shown as long as the track plays.
        if (given.spreadOverAudio || (!given.rate && given.inputs.size() == 1))
            options.spreadSeconds = track->Seconds();
        NoteSoundTrack(options, err);
    }
    CheckPlan(options);
    if (CrossfadeLowered(options)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "note: crossfade lowered to %g s, half the time each image is shown",
                      0.5 / *RateFor(options, options.inputs.size()));
        Report(err, text);
    }
    std::vector<Entry> entries = InspectInputs(options, err);
    const std::optional<FrameTiming> timing = WriteLeavingOutBad(options, entries, err);
    if (!timing)
        return kExitFailed; // every input was left out
    ReportMovie(options, entries, *timing, err);
    return entries.size() < options.inputs.size() ? kExitInputsLeftOut : kExitDone;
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
