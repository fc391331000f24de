#include "Converter.h"

#include "Failure.h"
#include "FrameTiming.h"
#include "ImagePrep.h"
#include "OutputFile.h"
#include "SwfWriter.h"

#include <algorithm>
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
    std::string path;
    Size size; // shown size
    JpegInfo info;
};

std::string SizeText(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

class Pipeline {
public:
    Pipeline(const Options& o, std::vector<Entry>& entries, SwfWriter& writer,
             uint32_t framesPerImage, std::FILE* err)
        : options_(o), entries_(entries), writer_(writer), framesPerImage_(framesPerImage),
          err_(err) {}

    // Empty on success, else the one-line reason.
    std::string Run(int threads) {
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t) {
            helpers.emplace_back([this] { Work(); });
        }
        Work();
        for (auto& h : helpers) {
            h.join();
        }
        return error_;
    }

private:
    void Work() {
        std::unique_ptr<ImagePreparer> prep;
        try {
            prep = std::make_unique<ImagePreparer>(options_.quality);
        } catch (const std::exception& e) {
            Fail(e.what());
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
            std::string problem;
            try {
                image = &prep->PrepareFile(e.path, e.size);
            } catch (const Failure& f) {
                problem = e.path + ": " + f.what();
            } catch (const std::bad_alloc&) {
                problem = e.path + ": not enough memory";
            } catch (const std::exception& ex) {
                problem = e.path + ": " + ex.what();
            }
            {
                // Images are written in order; a failure is reported for the first bad one.
                std::unique_lock lk(m_);
                cv_.wait(lk, [&] { return turn_ == i || failed_; });
                if (failed_) {
                    return;
                }
            }
            if (problem.empty()) {
                try {
                    Write(i, *image);
                } catch (const std::exception& ex) {
                    problem = ex.what();
                }
            }
            std::lock_guard lk(m_);
            if (!problem.empty()) {
                failed_ = true;
                error_ = problem;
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
        if (image.scaled) {
            std::fprintf(err_, "jpeg2swf: %s: note: %s is larger than %s; scaled down to %s\n",
                         e.path.c_str(), SizeText(image.sourceSize).c_str(),
                         options_.stageWidth || options_.stageHeight ? "the stage"
                                                                     : "a player shows",
                         SizeText(image.size).c_str());
        }
        if (options_.verbose) {
            std::fprintf(err_, "jpeg2swf: [%zu/%zu] %s: %s\n", i + 1, entries_.size(),
                         e.path.c_str(), image.description.c_str());
        }
        writer_.AddImage(image.jpeg, image.size.width, image.size.height, framesPerImage_, stop);
    }

    void Fail(std::string message) {
        std::lock_guard lk(m_);
        if (!failed_) {
            failed_ = true;
            error_ = std::move(message);
        }
        cv_.notify_all();
    }

    const Options& options_;
    std::vector<Entry>& entries_;
    SwfWriter& writer_;
    uint32_t framesPerImage_;
    std::FILE* err_;
    std::mutex m_;
    std::condition_variable cv_;
    size_t next_ = 0, turn_ = 0;
    bool failed_ = false;
    std::string error_;
};

std::string ConvertOne(const Options& options, const Entry& e, uint32_t frames, SwfWriter& writer,
                       OutputFile& out, std::FILE* err) {
    ImagePreparer prep(options.quality);
    const PreparedImage* image = nullptr;
    try {
        image = &prep.PrepareFile(e.path, e.size, true);
    } catch (const Failure& f) {
        return e.path + ": " + f.what();
    }
    std::string damage;
    std::thread check;
    if (image->checkPending) {
        check = std::thread([&] {
            try {
                prep.CheckPending();
            } catch (const std::exception& f) {
                damage = e.path + ": " + f.what();
            }
        });
    }
    std::string problem;
    try {
        if (image->scaled) {
            std::fprintf(err, "jpeg2swf: %s: note: %s is larger than %s; scaled down to %s\n",
                         e.path.c_str(), SizeText(image->sourceSize).c_str(),
                         options.stageWidth || options.stageHeight ? "the stage" : "a player shows",
                         SizeText(image->size).c_str());
        }
        if (options.verbose) {
            std::fprintf(err, "jpeg2swf: [1/1] %s: %s\n", e.path.c_str(),
                         image->description.c_str());
        }
        writer.AddImage(image->jpeg, image->size.width, image->size.height, frames, !options.loop);
        writer.End();
        out.Sync();
    } catch (const std::exception& f) {
        problem = f.what();
    }
    if (check.joinable()) {
        check.join();
    }
    return !damage.empty() ? damage : problem;
}

} // namespace

int Convert(const Options& options, std::FILE* err) {
    auto fail = [&](const std::string& message) {
        std::fprintf(err, "jpeg2swf: %s\n", message.c_str());
        return 1;
    };
    const uint32_t count = static_cast<uint32_t>(options.inputs.size());
    FrameTiming timing = SingleFrameTiming();
    if (options.rate) {
        TimingResult t = ComputeFrameTiming(*options.rate, count);
        if (!t.timing) {
            return fail(t.error);
        }
        timing = *t.timing;
    } else if (count != 1) {
        return fail("several input files need a rate (-r RATE)");
    }

    // Every header first: a bad file fails before anything is written, and the stage is known.
    Limits limits;
    if (options.stageWidth) {
        limits.maxWidth = std::min(limits.maxWidth, options.stageWidth);
    }
    if (options.stageHeight) {
        limits.maxHeight = std::min(limits.maxHeight, options.stageHeight);
    }
    // The movie must not replace one of its own pictures (the output, symbolic links followed,
    // is what gets replaced; a hard link of an input may be replaced, the picture stays).
    std::string outReal;
    if (char* real = ::realpath(options.output.c_str(), nullptr)) {
        outReal = real;
        std::free(real);
    }
    std::vector<Entry> entries(count);
    std::vector<uint8_t> scratch;
    uint32_t stageW = 0, stageH = 0;
    for (size_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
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
        } catch (const Failure& f) {
            return fail(e.path + ": " + f.what());
        }
        e.size = FitSize(e.info.ShownWidth(), e.info.ShownHeight(), limits);
        stageW = std::max(stageW, e.size.width);
        stageH = std::max(stageH, e.size.height);
    }
    scratch = {};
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
        if (count == 1 && cores > 1) {
            // One image: when it passes through unchanged, its check runs while it is written
            // and synced; the file takes its name only after both.
            const std::string problem =
                ConvertOne(options, entries[0], timing.framesPerImage, writer, out, err);
            if (!problem.empty()) {
                return fail(problem);
            }
        } else {
            Pipeline pipeline(options, entries, writer, timing.framesPerImage, err);
            const std::string problem = pipeline.Run(count > 1 && cores > 1 ? 2 : 1);
            if (!problem.empty()) {
                return fail(problem);
            }
            writer.End();
        }
        out.Commit();
    } catch (const Failure& f) {
        return fail(f.what());
    } catch (const std::bad_alloc&) {
        return fail("not enough memory");
    }
    if (options.verbose) {
        std::fprintf(err, "jpeg2swf: wrote %s: %u image(s), %u frame(s) at %.4f fps\n",
                     options.output.c_str(), count, timing.frameCount, timing.rate88 / 256.0);
    }
    return 0;
}

} // namespace j2s
