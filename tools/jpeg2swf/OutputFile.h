#pragma once
// Where the movie goes: sinks that take the bytes, and the output file that appears only when it
// is complete (temporary file in the same folder, fsync, rename).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace j2s {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Appends a, then b.
    virtual void Write(std::span<const uint8_t> a, std::span<const uint8_t> b = {}) = 0;
    // Rewrites bytes of the 8-byte file header (never compressed).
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

// The movie file. Until Commit() the bytes go to an unnamed file in the output's folder
// (O_TMPFILE; where the file system lacks it, a hidden file with a short name that the destructor
// and SIGINT/SIGTERM/SIGHUP remove). Commit() gives it the output's name. A symbolic link at the
// output name is replaced, never followed.
class OutputFile {
public:
    explicit OutputFile(const std::string& path); // throws Failure
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int Fd() const { return fd_; }
    const std::string& Name() const { return path_; }
    void Sync();   // everything on disk (fsync); throws Failure
    void Commit(); // Sync() if not done, then the file takes its name; throws Failure

private:
    int CreateNamedTemp();
    void Finish();

    std::string path_; // as given
    std::string base_; // its last part
    int dir_ = -1;     // the folder it goes into
    std::string temp_; // a named temporary file's name in that folder
    int fd_ = -1;
    bool unnamed_ = false; // O_TMPFILE
    bool direct_ = false;  // a device such as /dev/null: written in place
    bool committed_ = false;
    bool synced_ = false;
};

} // namespace j2s
