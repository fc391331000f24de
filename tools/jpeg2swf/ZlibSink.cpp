#include "ZlibSink.h"

#include "Failure.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace j2s {

namespace {

constexpr uint64_t kReaderChunk = 4096;
constexpr size_t kStoreAtLeast = 4096;

} // namespace

struct ZlibSink::Stream {
    z_stream z{};
};

ZlibSink::ZlibSink(OutputSink& inner, int level) : inner_(inner), z_(new Stream), level_(level) {
    if (deflateInit(&z_->z, level) != Z_OK) {
        delete z_;
        throw Failure("cannot start zlib");
    }
    out_.resize(kSinkBufferSize);
}

ZlibSink::~ZlibSink() {
    deflateEnd(&z_->z);
    delete z_;
}

void ZlibSink::Write(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    std::span<const uint8_t> pieces[2] = {a, b};
    for (std::span<const uint8_t>& piece : pieces) {
        if (raw_ < 8 && !piece.empty()) {
            const size_t n = std::min(piece.size(), 8 - raw_);
            inner_.Write(piece.first(n));
            raw_ += n;
            piece = piece.subspan(n);
        }
        if (piece.empty())
            continue;
        // Image data (the second piece) is already compressed: store it, which is as fast as
        // copying; the tags around it get the chosen level.
        const bool store = &piece == &pieces[1] && piece.size() >= kStoreAtLeast;
        if (store)
            SetLevel(Z_NO_COMPRESSION);
        Deflate(piece, Z_NO_FLUSH);
        if (store)
            SetLevel(level_);
    }
}

void ZlibSink::SetLevel(int level) {
    for (;;) {
        z_->z.next_out = out_.data();
        z_->z.avail_out = static_cast<uInt>(out_.size());
        const int rc = deflateParams(&z_->z, level, Z_DEFAULT_STRATEGY);
        const size_t produced = out_.size() - z_->z.avail_out;
        if (produced) {
            inner_.Write({out_.data(), produced});
            compressed_ += produced;
        }
        if (rc == Z_OK)
            return;
        if (rc != Z_BUF_ERROR)
            throw Failure("zlib failed");
    }
}

void ZlibSink::Deflate(std::span<const uint8_t> data, int flush) {
    z_->z.next_in = const_cast<Bytef*>(data.data());
    z_->z.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        z_->z.next_out = out_.data();
        z_->z.avail_out = static_cast<uInt>(out_.size());
        const int rc = deflate(&z_->z, flush);
        if (rc == Z_STREAM_ERROR)
            throw Failure("zlib failed");
        const size_t produced = out_.size() - z_->z.avail_out;
        if (produced) {
            inner_.Write({out_.data(), produced});
            compressed_ += produced;
        }
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z_->z.avail_out != 0)
            break;
    }
}

void ZlibSink::PatchHeader(size_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() > 8)
        throw std::logic_error("a compressed movie's header is patched in its first 8 bytes only");
    inner_.PatchHeader(offset, bytes);
}

// Some readers (ffmpeg's SWF demuxer, for one) inflate in 4096-byte input chunks and drop the
// output of the call that reaches the end of the stream. So the stream's last data ends on such
// a boundary, padded with blocks that decode to nothing, and the final block comes alone.
std::vector<uint8_t> DeflatePadding(uint64_t compressedSoFar) {
    static const std::vector<uint8_t> kEmptyStored = {0x00, 0x00, 0x00, 0xFF, 0xFF};
    // Byte-aligned runs of empty fixed-code blocks closed by an empty stored block: 6, 7, 9 bytes.
    static const std::vector<uint8_t> kFill6 = {0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    static const std::vector<uint8_t> kFill7 = {0x02, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    static const std::vector<uint8_t> kFill9 = {0x02, 0x08, 0x20, 0x00, 0x00,
                                                0x00, 0x00, 0xFF, 0xFF};
    uint64_t pad = (kReaderChunk - compressedSoFar % kReaderChunk) % kReaderChunk;
    std::vector<uint8_t> out;
    if (pad == 0)
        return out;
    for (;;) {
        std::vector<std::vector<uint8_t>> fill;
        switch (pad % 5) {
        case 1:
            fill = {kFill6};
            break;
        case 2:
            fill = {kFill7};
            break;
        case 3:
            fill = {kFill6, kFill7};
            break;
        case 4:
            fill = {kFill9};
            break;
        default:
            break;
        }
        size_t fillBytes = 0;
        for (const auto& f : fill)
            fillBytes += f.size();
        if (pad < fillBytes) {
            pad += kReaderChunk;
            continue;
        }
        for (const auto& f : fill)
            out.insert(out.end(), f.begin(), f.end());
        for (uint64_t i = 0; i < (pad - fillBytes) / 5; ++i)
            out.insert(out.end(), kEmptyStored.begin(), kEmptyStored.end());
        return out;
    }
}

void ZlibSink::Finish() {
    Deflate({}, Z_SYNC_FLUSH);
    const std::vector<uint8_t> pad = DeflatePadding(compressed_);
    if (!pad.empty()) {
        inner_.Write(pad);
        compressed_ += pad.size();
    }
    Deflate({}, Z_FINISH);
    inner_.Finish();
}

} // namespace j2s
