#pragma once
// The compressed movie: a sink that deflates into another one, and the padding that lets
// chunk-wise readers see the whole stream.

#include "OutputSink.h"

#include <cstdint>
#include <span>
#include <vector>

namespace j2s {

// The SWF "CWS" form: the first 8 bytes as they are, everything after one zlib stream. The second
// piece of a Write() (image data, already compressed) is stored rather than deflated.
class ZlibSink : public OutputSink {
public:
    ZlibSink(OutputSink& inner, int level);
    ~ZlibSink() override;
    void Write(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) override;
    void PatchHeader(size_t offset, std::span<const uint8_t> bytes) override;
    void Finish() override;

private:
    void Deflate(std::span<const uint8_t> data, int flush);
    void SetLevel(int level);
    OutputSink& inner_;
    struct Stream;
    Stream* z_;
    int level_;
    size_t raw_ = 0;          // header bytes passed through so far
    uint64_t compressed_ = 0; // bytes of the zlib stream so far
    std::vector<uint8_t> out_;
};

// Padding for a zlib stream at a block boundary (`compressedSoFar` bytes long) that decodes to
// nothing and makes the stream reach a multiple of 4096 bytes.
std::vector<uint8_t> DeflatePadding(uint64_t compressedSoFar);

} // namespace j2s
