#include "OutputFile.h"

#include "Failure.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

namespace j2s {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr uint64_t kReaderChunk = 4096;
constexpr size_t kStoreAtLeast = 4096;

std::string WriteError(const std::string& name, int err) {
    if (err == ENOSPC || err == EDQUOT) {
        return name + ": cannot write: the disk is full";
    }
    return name + ": cannot write: " + std::strerror(err);
}

// Named temporary file (folder descriptor and short name) to remove when a signal ends the
// program. An unnamed one (O_TMPFILE) needs nothing: it vanishes with the process.
char g_tempName[32];
std::atomic<int> g_tempDir{-1};

void OnSignal(int sig) {
    const int dir = g_tempDir.load();
    if (dir >= 0) {
        ::unlinkat(dir, g_tempName, 0);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallSignalHandlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue; // keep an ignored signal ignored
        }
        sigaction(sig, &sa, nullptr);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void MemorySink::Write(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    bytes_.insert(bytes_.end(), a.begin(), a.end());
    bytes_.insert(bytes_.end(), b.begin(), b.end());
}

void MemorySink::PatchHeader(size_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() > 8 || offset + bytes.size() > bytes_.size()) {
        throw std::out_of_range("header patch outside the header");
    }
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

void FdSink::Write(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t total = a.size() + b.size();
    if (buffer_.size() + total <= kBufferSize) {
        buffer_.insert(buffer_.end(), a.begin(), a.end());
        buffer_.insert(buffer_.end(), b.begin(), b.end());
        return;
    }
    // Large: buffered bytes and the new pieces in one gathered write.
    if (b.empty()) {
        WriteAll(buffer_, a);
    } else {
        buffer_.insert(buffer_.end(), a.begin(), a.end());
        WriteAll(buffer_, b);
    }
    buffer_.clear();
}

void FdSink::WriteAll(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    iovec iov[2] = {{const_cast<uint8_t*>(a.data()), a.size()},
                    {const_cast<uint8_t*>(b.data()), b.size()}};
    int first = 0;
    while (first < 2) {
        if (iov[first].iov_len == 0) {
            ++first;
            continue;
        }
        const ssize_t n = ::writev(fd_, iov + first, 2 - first);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(WriteError(name_, errno));
        }
        flushed_ += static_cast<uint64_t>(n);
        size_t left = static_cast<size_t>(n);
        while (first < 2 && left >= iov[first].iov_len) {
            left -= iov[first].iov_len;
            iov[first].iov_len = 0;
            ++first;
        }
        if (first < 2) {
            iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
}

void FdSink::PatchHeader(size_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() <= flushed_) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n != static_cast<ssize_t>(bytes.size())) {
            throw Failure(WriteError(name_, n < 0 ? errno : EIO));
        }
        return;
    }
    if (offset < flushed_ || offset + bytes.size() > flushed_ + buffer_.size()) {
        throw std::out_of_range("header patch across a flush");
    }
    std::memcpy(buffer_.data() + (offset - flushed_), bytes.data(), bytes.size());
}

void FdSink::Finish() {
    if (!buffer_.empty()) {
        WriteAll(buffer_, {});
        buffer_.clear();
    }
}

struct ZlibSink::Stream {
    z_stream z{};
};

ZlibSink::ZlibSink(OutputSink& inner, int level) : inner_(inner), z_(new Stream), level_(level) {
    if (deflateInit(&z_->z, level) != Z_OK) {
        delete z_;
        throw Failure("cannot start zlib");
    }
    out_.resize(kBufferSize);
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
        if (piece.empty()) {
            continue;
        }
        // Image data (the second piece) is already compressed: store it, which is as fast as
        // copying; the tags around it get the chosen level.
        const bool store = &piece == &pieces[1] && piece.size() >= kStoreAtLeast;
        if (store) {
            SetLevel(Z_NO_COMPRESSION);
        }
        Deflate(piece, Z_NO_FLUSH);
        if (store) {
            SetLevel(level_);
        }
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
        if (rc == Z_OK) {
            return;
        }
        if (rc != Z_BUF_ERROR) {
            throw Failure("zlib failed");
        }
    }
}

void ZlibSink::Deflate(std::span<const uint8_t> data, int flush) {
    z_->z.next_in = const_cast<Bytef*>(data.data());
    z_->z.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        z_->z.next_out = out_.data();
        z_->z.avail_out = static_cast<uInt>(out_.size());
        const int rc = deflate(&z_->z, flush);
        if (rc == Z_STREAM_ERROR) {
            throw Failure("zlib failed");
        }
        const size_t produced = out_.size() - z_->z.avail_out;
        if (produced) {
            inner_.Write({out_.data(), produced});
            compressed_ += produced;
        }
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z_->z.avail_out != 0) {
            break;
        }
    }
}

void ZlibSink::PatchHeader(size_t offset, std::span<const uint8_t> bytes) {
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
    if (pad == 0) {
        return out;
    }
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
        for (const auto& f : fill) {
            fillBytes += f.size();
        }
        if (pad < fillBytes) {
            pad += kReaderChunk;
            continue;
        }
        for (const auto& f : fill) {
            out.insert(out.end(), f.begin(), f.end());
        }
        for (uint64_t i = 0; i < (pad - fillBytes) / 5; ++i) {
            out.insert(out.end(), kEmptyStored.begin(), kEmptyStored.end());
        }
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

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path.empty()) {
        throw Failure("the output file name is empty");
    }
    // What stands at the name itself: a symbolic link is never followed (the movie replaces
    // the link, so a link planted in a shared folder cannot redirect the write).
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            throw Failure(path + ": is a folder");
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            // A device (/dev/null, /dev/full): nothing to replace, write to it directly.
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
            if (fd_ < 0) {
                throw Failure(path + ": cannot open: " + std::strerror(errno));
            }
            direct_ = true;
            return;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            throw Failure(path + ": not a regular file");
        }
    }
    const std::string folder = FolderOf(path);
    base_ = BaseOf(path);
    if (base_.empty() || base_ == "." || base_ == "..") {
        throw Failure(path + ": is a folder");
    }
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        const int err = errno;
        if (err == ENOENT) {
            throw Failure(path + ": the folder " + folder + " does not exist");
        }
        if (err == ENOTDIR) {
            throw Failure(path + ": " + folder + " is not a folder");
        }
        throw Failure(path + ": cannot create the file: " + std::strerror(err));
    }
    // An ordinary new file: the usual permissions, or those of the regular file it replaces.
    mode_t mode;
    if (exists && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    InstallSignalHandlers();
    // Unnamed until complete: whatever ends the program, nothing is left behind.
    fd_ = ::openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        unnamed_ = true;
    } else {
        // A file system without O_TMPFILE: a hidden file with a short name.
        fd_ = CreateNamedTemp();
    }
    ::fchmod(fd_, mode);
}

int OutputFile::CreateNamedTemp() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint64_t seed = static_cast<uint64_t>(::getpid()) * 2654435761u ^
                    reinterpret_cast<uintptr_t>(&seed) ^ static_cast<uint64_t>(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".jpeg2swf-";
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name += letters[(seed >> 33) % (sizeof letters - 1)];
        }
        // Known before the file exists, so a signal in between cannot leave it behind.
        std::memcpy(g_tempName, name.c_str(), name.size() + 1);
        g_tempDir.store(dir_);
        const int fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp_ = name;
            return fd;
        }
        const int err = errno;
        g_tempDir.store(-1);
        if (err != EEXIST) {
            throw Failure(path_ + ": cannot create the file: " + std::strerror(err));
        }
    }
    throw Failure(path_ + ": cannot create the file: no free temporary name");
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !temp_.empty()) {
        ::unlinkat(dir_, temp_.c_str(), 0);
        g_tempDir.store(-1);
    }
    if (dir_ >= 0) {
        ::close(dir_);
    }
}

void OutputFile::Sync() {
    if (synced_ || direct_) {
        return;
    }
    if (::fsync(fd_) != 0) {
        throw Failure(WriteError(path_, errno));
    }
    synced_ = true;
}

void OutputFile::Commit() {
    if (direct_) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0 && errno != EINTR) {
            throw Failure(WriteError(path_, errno));
        }
        committed_ = true;
        return;
    }
    Sync();
    if (unnamed_) {
        // Give the file a name. Where nothing stands at the output name yet, that is the name
        // itself; otherwise a short temporary name, renamed over the old output at once.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        auto link = [&](const char* name) {
            if (::linkat(AT_FDCWD, self.c_str(), dir_, name, AT_SYMLINK_FOLLOW) == 0) {
                return 0;
            }
            const int err = errno;
            if (err == ENOENT || err == EXDEV || err == EPERM) {
                // No /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
                if (::linkat(fd_, "", dir_, name, AT_EMPTY_PATH) == 0) {
                    return 0;
                }
            }
            return err;
        };
        int err = link(base_.c_str());
        if (err == 0) {
            Finish();
            return;
        }
        if (err != EEXIST) {
            throw Failure(path_ + ": cannot create the file: " + std::strerror(err));
        }
        for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
            std::string name =
                ".jpeg2swf-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            std::memcpy(g_tempName, name.c_str(), name.size() + 1);
            g_tempDir.store(dir_);
            err = link(name.c_str());
            if (err == 0) {
                temp_ = name;
            } else {
                g_tempDir.store(-1);
                if (err != EEXIST) {
                    throw Failure(path_ + ": cannot create the file: " + std::strerror(err));
                }
            }
        }
        if (temp_.empty()) {
            throw Failure(path_ + ": cannot create the file: no free temporary name");
        }
    }
    if (::renameat(dir_, temp_.c_str(), dir_, base_.c_str()) != 0) {
        throw Failure(path_ + ": cannot create the file: " + std::strerror(errno));
    }
    temp_.clear();
    g_tempDir.store(-1);
    Finish();
}

void OutputFile::Finish() {
    committed_ = true;
    // The new name on disk too.
    ::fsync(dir_);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) {
        throw Failure(WriteError(path_, errno));
    }
}

} // namespace j2s
