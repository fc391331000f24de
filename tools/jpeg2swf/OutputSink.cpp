#include "OutputSink.h"

#include "Failure.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/uio.h>
#include <unistd.h>

namespace j2s {

std::string WriteError(const std::string& name, int err) {
    if (err == ENOSPC || err == EDQUOT)
        return name + ": cannot write: the disk is full";
    return name + ": cannot write: " + std::strerror(err);
}

void MemorySink::Write(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    bytes_.insert(bytes_.end(), a.begin(), a.end());
    bytes_.insert(bytes_.end(), b.begin(), b.end());
}

void MemorySink::PatchHeader(size_t offset, std::span<const uint8_t> bytes) {
    if (offset + bytes.size() > bytes_.size())
        throw std::out_of_range("header patch outside the header");
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

void FdSink::Write(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const size_t total = a.size() + b.size();
    if (buffer_.size() + total <= kSinkBufferSize) {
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
            if (errno == EINTR)
                continue;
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
        if (n != static_cast<ssize_t>(bytes.size()))
            throw Failure(WriteError(name_, n < 0 ? errno : EIO));
        return;
    }
    if (offset < flushed_ || offset + bytes.size() > flushed_ + buffer_.size())
        throw std::out_of_range("header patch across a flush");
    std::memcpy(buffer_.data() + (offset - flushed_), bytes.data(), bytes.size());
}

void FdSink::Finish() {
    if (!buffer_.empty()) {
        WriteAll(buffer_, {});
        buffer_.clear();
    }
}

} // namespace j2s
