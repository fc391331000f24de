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
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <zlib.h>

namespace j2s {

namespace {

// Images are already compressed; zlib's fastest level keeps -z cheap.
constexpr int kZlibLevel = 1;

struct Entry {
    size_t index = 0; // place among the listed inputs
    std::string path;
    Size size; // shown size
    JpegInfo info;
    bool scaled = false;
};

// Exit statuses of a conversion.
constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr int kWrittenWithInputsLeftOut = 3;

// A failure of one listed input (which --skip-bad may leave out); any other Failure concerns the
// movie as a whole.
class InputFailure : public Failure {
public:
    InputFailure(const Entry& e, const std::string& reason)
        : Failure(reason), index(e.index), path(e.path) {}
    size_t index; // place among the listed inputs
    std::string path;
};

std::string SizeText(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

const char* FitText(const Options& o) {
    return o.stageWidth || o.stageHeight ? "the stage" : "a player shows";
}

void NoteImage(const Options& o, std::FILE* err, const Entry& e, const PreparedImage& image,
               size_t count) {
    if (!o.verbose) {
        return;
    }
    if (image.scaled) {
        NoteImageScaled(err, e.index, count, e.path, SizeText(image.sourceSize), FitText(o),
                        SizeText(image.size));
    }
    NoteImageDone(err, e.index, count, e.path, image.description);
}

// The timing for `images` images at the requested rate; one still frame without a rate.
// Throws Failure when the rate cannot be shown.
FrameTiming FrameTimingFor(const Options& options, size_t images) {
    if (!options.rate) {
        return SingleFrameTiming();
    }
    TimingResult t = ComputeFrameTiming(*options.rate, static_cast<uint32_t>(images));
    if (!t.timing) {
        throw Failure(t.error);
    }
    return *t.timing;
}

// The prepared image has the size its header promised. Throws Failure.
void CheckShownSize(const PreparedImage& image, Size shown) {
    if (!(image.size == shown)) {
        throw Failure("JPEG data is corrupt (the image changed while being read)");
    }
}

std::string Reason(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        return "not enough memory";
    }
    return e.what();
}

class Pipeline {
public:
    Pipeline(const Options& o, const std::vector<Entry>& entries, SwfWriter& writer,
             uint32_t framesPerImage, std::FILE* err)
        : options_(o), entries_(entries), writer_(writer), framesPerImage_(framesPerImage),
          err_(err) {}

    // Throws the first failure: InputFailure for an input, Failure for the movie.
    void Run(int threads) {
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t) {
            helpers.emplace_back([this] { Work(); });
        }
        Work();
        for (auto& h : helpers) {
            h.join();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    void Work() {
        std::unique_ptr<ImagePreparer> prep;
        try {
            prep = std::make_unique<ImagePreparer>(options_.quality);
        } catch (const std::exception& e) {
            Fail(std::make_exception_ptr(Failure(Reason(e))));
            return;
        }
        for (;;) {
            size_t i;
            {
                std::lock_guard lk(m_);
                if (failed_ || next_ >= entries_.size()) {
                    return;
                }
                i = next_++;
            }
            const Entry& e = entries_[i];
            const PreparedImage* image = nullptr;
            std::exception_ptr failure;
            try {
                image = &prep->PrepareFile(e.path, e.size);
                CheckShownSize(*image, e.size);
            } catch (const std::exception& ex) {
                failure = std::make_exception_ptr(InputFailure(e, Reason(ex)));
            }
            {
                // Images are written in order; a failure is reported for the first bad one.
                std::unique_lock lk(m_);
                cv_.wait(lk, [&] { return turn_ == i || failed_; });
                if (failed_) {
                    return;
                }
            }
            if (!failure) {
                try {
                    Write(i, *image);
                } catch (const std::exception& ex) {
                    failure = std::make_exception_ptr(Failure(Reason(ex)));
                }
            }
            std::lock_guard lk(m_);
            if (failure) {
                failed_ = true;
                failure_ = failure;
            } else {
                ++turn_;
            }
            cv_.notify_all();
            if (failed_) {
                return;
            }
        }
    }

    void Write(size_t i, const PreparedImage& image) {
        const Entry& e = entries_[i];
        const bool last = i + 1 == entries_.size();
        const bool stop = last && !options_.loop;
        NoteImage(options_, err_, e, image, options_.inputs.size());
        writer_.AddImage(image.jpeg, image.size.width, image.size.height, framesPerImage_, stop);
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
};

// Throws InputFailure for the image, Failure for the movie.
void ConvertOne(const Options& options, const Entry& e, uint32_t frames, SwfWriter& writer,
                OutputFile& out, std::FILE* err) {
    ImagePreparer prep(options.quality);
    const PreparedImage* image = nullptr;
    try {
        image = &prep.PrepareFile(e.path, e.size, true);
        CheckShownSize(*image, e.size);
    } catch (const std::exception& f) {
        throw InputFailure(e, Reason(f));
    }
    std::optional<std::string> damage;
    std::thread check;
    if (image->checkPending) {
        check = std::thread([&] {
            try {
                prep.CheckPending();
            } catch (const std::exception& f) {
                damage = Reason(f);
            }
        });
    }
    std::optional<std::string> problem;
    try {
        NoteImage(options, err, e, *image, options.inputs.size());
        writer.AddImage(image->jpeg, image->size.width, image->size.height, frames, !options.loop);
        writer.End();
        out.Sync();
    } catch (const std::exception& f) {
        problem = Reason(f);
    }
    if (check.joinable()) {
        check.join();
    }
    if (damage) {
        throw InputFailure(e, *damage);
    }
    if (problem) {
        throw Failure(*problem);
    }
}

// Writes the movie of `entries` and gives it its name. Throws InputFailure for an image found
// bad while written, Failure for anything else.
void WriteMovie(const Options& options, const std::vector<Entry>& entries,
                const FrameTiming& timing, std::FILE* err) {
    uint32_t stageW = 0, stageH = 0;
    for (const Entry& e : entries) {
        stageW = std::max(stageW, e.size.width);
        stageH = std::max(stageH, e.size.height);
    }
    if (options.stageWidth) {
        stageW = options.stageWidth;
    }
    if (options.stageHeight) {
        stageH = options.stageHeight;
    }
    try {
        OutputFile out(options.output);
        FdSink file(out.Fd(), options.output);
        std::unique_ptr<ZlibSink> zlib;
        if (options.compress) {
            zlib = std::make_unique<ZlibSink>(file, kZlibLevel);
        }
        SwfWriter writer(zlib ? static_cast<OutputSink&>(*zlib) : file);
        MovieSettings movie;
        movie.compressed = options.compress;
        movie.stageWidth = stageW;
        movie.stageHeight = stageH;
        movie.rate88 = timing.rate88;
        movie.frameCount = timing.frameCount;
        movie.background = options.background;
        writer.Begin(movie);

        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        if (entries.size() == 1 && cores > 1) {
            // One image: when it passes through unchanged, its check runs while it is written
            // and synced; the file takes its name only after both.
            ConvertOne(options, entries[0], timing.framesPerImage, writer, out, err);
        } else {
            Pipeline pipeline(options, entries, writer, timing.framesPerImage, err);
            pipeline.Run(entries.size() > 1 && cores > 1 ? 2 : 1);
            writer.End();
        }
        out.Commit();
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& f) {
        throw Failure(Reason(f));
    }
}

// --check: every input as a conversion checks it, two at a time; lines in input order.
int CheckInputs(const Options& options, std::FILE* err) {
    const size_t count = options.inputs.size();
    std::vector<std::string> reasons(count);
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::unique_ptr<ImagePreparer> prep;
        for (;;) {
            const size_t i = next++;
            if (i >= count) {
                return;
            }
            try {
                if (!prep) {
                    prep = std::make_unique<ImagePreparer>(options.quality);
                }
                prep->CheckFile(options.inputs[i]);
            } catch (const std::exception& e) {
                reasons[i] = Reason(e);
                if (reasons[i].empty()) {
                    reasons[i] = "cannot be checked";
                }
            }
        }
    };
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    std::thread helper;
    if (count > 1 && cores > 1) {
        helper = std::thread(work);
    }
    work();
    if (helper.joinable()) {
        helper.join();
    }
    int status = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!reasons[i].empty()) {
            ReportInput(err, i, count, options.inputs[i], reasons[i]);
            status = 1;
        }
    }
    return status;
}

} // namespace

std::vector<uint8_t> MovieFromMemory(std::span<const uint8_t> jpeg, const Limits& limits,
                                     int quality) {
    const InspectResult head = InspectJpegHeader(jpeg);
    if (head.status != InspectStatus::Ok) {
        throw Failure(head.status == InspectStatus::NeedMoreData ? "JPEG data is truncated"
                                                                 : head.message);
    }
    const Size size = FitSize(head.info.ShownWidth(), head.info.ShownHeight(), limits);
    ImagePreparer prep(quality);
    const PreparedImage& image = prep.Prepare(jpeg, size);
    CheckShownSize(image, size);
    MemorySink sink;
    SwfWriter writer(sink);
    const FrameTiming timing = SingleFrameTiming();
    MovieSettings movie;
    movie.stageWidth = size.width;
    movie.stageHeight = size.height;
    movie.rate88 = timing.rate88;
    movie.frameCount = timing.frameCount;
    writer.Begin(movie);
    writer.AddImage(image.jpeg, size.width, size.height, timing.framesPerImage, false);
    writer.End();
    return sink.Bytes();
}

namespace {

// The options as a plan: several inputs need a rate, and the rate must suit the movie as listed,
// whatever is left out later. Throws Failure.
void CheckPlan(const Options& options) {
    const size_t count = options.inputs.size();
    if (!options.rate && count != 1) {
        throw Failure("several input files need a rate (-r RATE)");
    }
    if (options.rate) {
        FrameTimingFor(options, count);
    }
}

// The largest image size the movie shows.
Limits LimitsFor(const Options& options) {
    Limits limits;
    if (options.stageWidth) {
        limits.maxWidth = std::min(limits.maxWidth, options.stageWidth);
    }
    if (options.stageHeight) {
        limits.maxHeight = std::min(limits.maxHeight, options.stageHeight);
    }
    return limits;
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

void ReportInputFailure(std::FILE* err, size_t count, const InputFailure& f) {
    ReportInput(err, f.index, count, f.path, f.what());
}

// Every input's header, before anything is written: a bad file fails (or, with --skip-bad, is
// left out and counted in `leftOut`), and the stage is known. Throws InputFailure, or Failure when
// the movie would replace one of its own pictures (a hard link of an input may be replaced, the
// picture stays).
std::vector<Entry> InspectInputs(const Options& options, std::FILE* err, size_t& leftOut) {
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
        if (!outReal.empty() && RealPath(e.path) == outReal) {
            throw Failure(options.output + ": is also an input file; the movie would overwrite it");
        }
        try {
            e.info = ReadJpegHeader(e.path, scratch);
        } catch (const std::exception& f) {
            const InputFailure failure(e, Reason(f));
            if (!options.skipBad) {
                throw failure;
            }
            ReportInputFailure(err, count, failure);
            ++leftOut;
            continue;
        }
        e.size = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), limits);
        e.scaled = !(e.size == Size{e.info.ShownWidth(), e.info.ShownHeight()});
        entries.push_back(std::move(e));
    }
    return entries;
}

// Writes the movie of what is left of `entries`. An image found damaged while the movie is
// written is, with --skip-bad, left out (counted in `leftOut`) and the movie written again from
// the rest. Returns the timing written, or nothing when no image is left (each input has had its
// line). Throws InputFailure or Failure.
std::optional<FrameTiming> WriteLeavingOutBad(const Options& options, std::vector<Entry>& entries,
                                              std::FILE* err, size_t& leftOut) {
    while (!entries.empty()) {
        const FrameTiming timing = FrameTimingFor(options, entries.size());
        try {
            WriteMovie(options, entries, timing, err);
            return timing;
        } catch (const InputFailure& f) {
            if (!options.skipBad) {
                throw;
            }
            ReportInputFailure(err, options.inputs.size(), f);
            ++leftOut;
            std::erase_if(entries, [&](const Entry& e) { return e.index == f.index; });
        }
    }
    return std::nullopt;
}

// What was written: a note on scaled images, and with --verbose the movie's figures.
void ReportMovie(const Options& options, const std::vector<Entry>& entries,
                 const FrameTiming& timing, std::FILE* err) {
    const size_t scaled =
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.scaled; });
    if (scaled > 0 && !options.verbose) {
        NoteScaledCount(err, scaled, entries.size(), FitText(options));
    }
    if (options.verbose) {
        ReportWritten(err, options.output, entries.size(), timing.frameCount,
                      timing.rate88 / 256.0);
    }
}

} // namespace

int Convert(const Options& options, std::FILE* err) {
    if (options.check) {
        return CheckInputs(options, err);
    }
    try {
        CheckPlan(options);
        size_t leftOut = 0;
        std::vector<Entry> entries = InspectInputs(options, err, leftOut);
        const std::optional<FrameTiming> timing =
            WriteLeavingOutBad(options, entries, err, leftOut);
        if (!timing) {
            return kFailed;
        }
        ReportMovie(options, entries, *timing, err);
        return leftOut > 0 ? kWrittenWithInputsLeftOut : kWritten;
    } catch (const InputFailure& f) {
        ReportInputFailure(err, options.inputs.size(), f);
    } catch (const Failure& f) {
        Report(err, f.what());
    }
    return kFailed;
}

} // namespace j2s
