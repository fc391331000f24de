// libFuzzer target: a movie read into its timeline, then played: frames, jumps, clicks and keys.
// A refusal (SwfError) is an answer; any other exception, a crash, a hang or a timeline that
// breaks its own promises (a character shown that is not defined, a picture outside the movie,
// a playhead past the last frame) is a fault.
#include "SwfMovie.h"
#include "SwfPlayhead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void CheckMovie(const vm::SwfMovie& m) {
    Check(m.FrameCount() > 0 && m.FrameRate() > 0);
    Check(m.StageWidth() > 0 && m.StageWidth() <= vm::SwfLimits::kMaxStageSide);
    for (const auto& [id, p] : m.Pictures()) {
        Check(p.width > 0 && uint64_t(p.width) * p.height <= vm::SwfLimits::kMaxPicturePixels);
        Check(m.PictureData(id).size() == p.length);
    }
    for (size_t f = 0; f < m.FrameCount(); ++f) {
        const vm::SwfDisplayList& list = *m.Frame(f).shown;
        for (size_t i = 0; i < list.size(); ++i) {
            Check(i == 0 || list[i - 1].depth < list[i].depth);
            const auto kind = m.Kind(list[i].character);
            Check(kind == vm::SwfMovie::Character::Shape ||
                  kind == vm::SwfMovie::Character::Button || kind == vm::SwfMovie::Character::Clip);
            if (kind == vm::SwfMovie::Character::Shape) {
                const uint16_t pic = m.Shape(list[i].character).picture;
                Check(pic == 0 || m.Kind(pic) == vm::SwfMovie::Character::Picture);
            }
            if (list[i].keyEvents)
                m.ClipKeys(list[i].keyEvents);
        }
        const vm::SwfFrame& fr = m.Frame(f);
        Check(m.Bytes(fr.soundOffset, fr.soundLength).size() == fr.soundLength);
    }
}

// The same bytes as a file: read with the pictures left in the file (a compressed one inflated
// into a temporary file as it is read), the same movie.
void CheckFromFile(const uint8_t* data, size_t size, const vm::SwfMovie* fromMemory) {
    const int fd = memfd_create("movie", MFD_CLOEXEC);
    Check(fd >= 0);
    Check(size == 0 || write(fd, data, size) == ssize_t(size));
    try {
        const vm::SwfMovie m = vm::SwfMovie::ReadFile("/proc/self/fd/" + std::to_string(fd));
        // A compressed movie is read on in the background: its frames are there to ask for
        // while it is, and after whatever stops it.
        for (size_t f = 0; f < m.FrameCount(); f += 1 + f / 8)
            Check(m.Frame(f).shown != nullptr);
        try {
            m.Finish();
        } catch (const vm::SwfError&) {
            Check(m.Failure().has_value() && !m.Reading() && !fromMemory);
            Check(m.Frame(m.FrameCount() - 1).shown != nullptr);
            throw;
        }
        CheckMovie(m);
        if (fromMemory) {
            Check(m.FrameCount() == fromMemory->FrameCount());
            Check(m.Pictures().size() == fromMemory->Pictures().size());
            for (const auto& [id, p] : m.Pictures())
                Check(m.PictureData(id) == fromMemory->PictureData(id));
        }
    } catch (const vm::SwfError&) {
    }
    close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const vm::SwfMovie m = vm::SwfMovie::Read(std::vector<uint8_t>(data, data + size));
        CheckMovie(m);
        CheckFromFile(data, size, &m);
        vm::SwfPlayhead p(m);
        p.Start();
        const uint8_t keys[] = {32, 1, 2, 3, 4, 14, 15, 16, 17, 'a'};
        for (int i = 0; i < 64; ++i) {
            p.Tick();
            Check(p.Frame() < m.FrameCount());
            if (i % 7 == 3)
                p.Click(100.0 * i, 50.0 * i);
            if (i % 5 == 1)
                p.Key(keys[i % 10]);
            if (i % 11 == 5)
                p.StepPicture(i % 2 ? 1 : -1);
            Check(p.Frame() < m.FrameCount());
        }
    } catch (const vm::SwfError&) {
        CheckFromFile(data, size, nullptr);
    }
    return 0;
}
