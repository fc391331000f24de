#pragma once
// Sinks that take the movie's bytes: the interface, one in memory and one on a file descriptor.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace j2s {

// Bytes a sink gathers before it writes them out.
inline constexpr size_t kSinkBufferSize = 256 * 1024;

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Appends a, then b.
    virtual void Write(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) = 0;
    // Rewrites bytes of the movie's header already written: of the first 8 bytes (never
    // compressed), or in an uncompressed movie any of it.
    virtual void PatchHeader(size_t offset, std::span<const uint8_t> bytes) = 0;
    // Pushes out everything still held.
    virtual void Finish() = 0;
};

class MemorySink : public OutputSink {
public:
    void Write(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) override;
    void PatchHeader(size_t offset, std::span<const uint8_t> bytes) override;
    void Finish() override {}
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Buffered writes to a file descriptor; large pieces go out directly.
class FdSink : public OutputSink {
public:
    FdSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    void Write(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) override;
    void PatchHeader(size_t offset, std::span<const uint8_t> bytes) override;
    void Finish() override;

private:
    void WriteAll(std::span<const uint8_t> a, std::span<const uint8_t> b);
    int fd_;
    std::string name_;
    std::vector<uint8_t> buffer_;
    uint64_t flushed_ = 0; // bytes already in the file
};

// The message for a write to `name` that failed with `err` (errno); a full disk says so.
std::string WriteError(const std::string& name, int err);

} // namespace j2s
