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
#include <memory>
#include <mutex>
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

// What stopped a write: one input (which --skip-bad may leave out), or the output.
struct Problem {
    bool input = false;
    size_t entry = 0; // into the entries being written, when `input`
    std::string reason;
    bool Empty() const { return reason.empty(); }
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
        ReportInput(err, e.index, count, e.path,
                    "note: " + SizeText(image.sourceSize) + " is larger than " + FitText(o) +
                        "; scaled down to " + SizeText(image.size));
    }
    ReportInput(err, e.index, count, e.path, image.description);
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

    Problem Run(int threads) {
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t) {
            helpers.emplace_back([this] { Work(); });
        }
        Work();
        for (auto& h : helpers) {
            h.join();
        }
        return problem_;
    }

private:
    void Work() {
        std::unique_ptr<ImagePreparer> prep;
        try {
            prep = std::make_unique<ImagePreparer>(options_.quality);
        } catch (const std::exception& e) {
            Fail(Problem{false, 0, Reason(e)});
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
            Problem problem;
            try {
                image = &prep->PrepareFile(e.path, e.size);
                if (!(image->size == e.size)) {
                    throw Failure("JPEG data is corrupt (the image changed while being read)");
                }
            } catch (const std::exception& ex) {
                problem = Problem{true, i, Reason(ex)};
            }
            {
                // Images are written in order; a failure is reported for the first bad one.
                std::unique_lock lk(m_);
                cv_.wait(lk, [&] { return turn_ == i || failed_; });
                if (failed_) {
                    return;
                }
            }
            if (problem.Empty()) {
                try {
                    Write(i, *image);
                } catch (const std::exception& ex) {
                    problem = Problem{false, 0, Reason(ex)};
                }
            }
            std::lock_guard lk(m_);
            if (!problem.Empty()) {
                failed_ = true;
                problem_ = problem;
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

    void Fail(Problem problem) {
        std::lock_guard lk(m_);
        if (!failed_) {
            failed_ = true;
            problem_ = std::move(problem);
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
    Problem problem_;
};

Problem ConvertOne(const Options& options, const Entry& e, uint32_t frames, SwfWriter& writer,
                   OutputFile& out, std::FILE* err) {
    ImagePreparer prep(options.quality);
    const PreparedImage* image = nullptr;
    try {
        image = &prep.PrepareFile(e.path, e.size, true);
        if (!(image->size == e.size)) {
            throw Failure("JPEG data is corrupt (the image changed while being read)");
        }
    } catch (const std::exception& f) {
        return Problem{true, 0, Reason(f)};
    }
    std::string damage;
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
    std::string problem;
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
    if (!damage.empty()) {
        return Problem{true, 0, damage};
    }
    return Problem{false, 0, problem};
}

// Writes the movie of `entries` and gives it its name.
Problem WriteMovie(const Options& options, const std::vector<Entry>& entries,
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
            const Problem problem =
                ConvertOne(options, entries[0], timing.framesPerImage, writer, out, err);
            if (!problem.Empty()) {
                return problem;
            }
        } else {
            Pipeline pipeline(options, entries, writer, timing.framesPerImage, err);
            const Problem problem = pipeline.Run(entries.size() > 1 && cores > 1 ? 2 : 1);
            if (!problem.Empty()) {
                return problem;
            }
            writer.End();
        }
        out.Commit();
    } catch (const std::bad_alloc&) {
        return Problem{false, 0, "not enough memory"};
    } catch (const std::exception& f) {
        return Problem{false, 0, f.what()};
    }
    return {};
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
    if (!(image.size == size)) {
        throw Failure("JPEG data is corrupt (the image changed while being read)");
    }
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

int Convert(const Options& options, std::FILE* err) {
    if (options.check) {
        return CheckInputs(options, err);
    }
    auto fail = [&](const std::string& message) {
        Report(err, message);
        return 1;
    };
    const size_t count = options.inputs.size();
    if (!options.rate && count != 1) {
        return fail("several input files need a rate (-r RATE)");
    }
    if (options.rate) {
        // The rate must suit the movie as listed, whatever is left out later.
        TimingResult t = ComputeFrameTiming(*options.rate, static_cast<uint32_t>(count));
        if (!t.timing) {
            return fail(t.error);
        }
    }

    // Every header first: a bad file fails (or, with --skip-bad, is left out) before anything is
    // written, and the stage is known.
    Limits limits;
    if (options.stageWidth) {
        limits.maxWidth = std::min(limits.maxWidth, options.stageWidth);
    }
    if (options.stageHeight) {
        limits.maxHeight = std::min(limits.maxHeight, options.stageHeight);
    }
    // The movie must not replace one of its own pictures (a hard link of an input may be
    // replaced, the picture stays).
    std::string outReal;
    if (char* real = ::realpath(options.output.c_str(), nullptr)) {
        outReal = real;
        std::free(real);
    }
    std::vector<Entry> entries;
    entries.reserve(count);
    std::vector<uint8_t> scratch;
    size_t leftOut = 0;
    for (size_t i = 0; i < count; ++i) {
        Entry e;
        e.index = i;
        e.path = options.inputs[i];
        if (!outReal.empty()) {
            char* real = ::realpath(e.path.c_str(), nullptr);
            const bool same = real && outReal == real;
            std::free(real);
            if (same) {
                return fail(options.output +
                            ": is also an input file; the movie would overwrite it");
            }
        }
        try {
            e.info = ReadJpegHeader(e.path, scratch);
        } catch (const std::exception& f) {
            ReportInput(err, i, count, e.path, Reason(f));
            if (!options.skipBad) {
                return 1;
            }
            ++leftOut;
            continue;
        }
        e.size = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), limits);
        e.scaled = !(e.size == Size{e.info.ShownWidth(), e.info.ShownHeight()});
        entries.push_back(std::move(e));
    }
    scratch = {};

    // An image found damaged while the movie is written is, with --skip-bad, left out and the
    // movie written again from the rest.
    FrameTiming timing;
    for (;;) {
        if (entries.empty()) {
            return 1; // each input has had its line
        }
        timing = SingleFrameTiming();
        if (options.rate) {
            TimingResult t = ComputeFrameTiming(*options.rate, uint32_t(entries.size()));
            if (!t.timing) {
                return fail(t.error);
            }
            timing = *t.timing;
        }
        const Problem problem = WriteMovie(options, entries, timing, err);
        if (problem.Empty()) {
            break;
        }
        if (!problem.input) {
            return fail(problem.reason);
        }
        const Entry& bad = entries[problem.entry];
        ReportInput(err, bad.index, count, bad.path, problem.reason);
        if (!options.skipBad) {
            return 1;
        }
        ++leftOut;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(problem.entry));
    }
    const size_t scaled =
        std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.scaled; });
    if (scaled > 0 && !options.verbose) {
        Report(err, "note: " + std::to_string(scaled) + " of " + std::to_string(entries.size()) +
                        " image(s) larger than " + FitText(options) + " scaled down to fit");
    }
    if (options.verbose) {
        char line[160];
        std::snprintf(line, sizeof line, ": %zu image(s), %u frame(s) at %.4f fps", entries.size(),
                      timing.frameCount, timing.rate88 / 256.0);
        Report(err, "wrote " + options.output + line);
    }
    return leftOut > 0 ? 3 : 0;
}

} // namespace j2s
