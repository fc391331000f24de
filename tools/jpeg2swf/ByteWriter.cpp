#include "ByteWriter.h"

#include <stdexcept>

namespace j2s {

void ByteWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i)
        U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::Bytes(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void ByteWriter::PatchU16(size_t at, uint16_t v) {
    if (at + 2 > bytes_.size())
        throw std::out_of_range("PatchU16 past the end");
    bytes_[at] = static_cast<uint8_t>(v & 0xFF);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::PatchU32(size_t at, uint32_t v) {
    if (at + 4 > bytes_.size())
        throw std::out_of_range("PatchU32 past the end");
    for (int i = 0; i < 4; ++i)
        bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void BitWriter::Unsigned(uint32_t value, int bits) {
    if (bits < 0 || bits > 32)
        throw std::invalid_argument("bit field width out of range");
    for (int i = bits - 1; i >= 0; --i) {
        pending_ = (pending_ << 1) | ((value >> i) & 1U);
        if (++pendingBits_ == 8) {
            out_.U8(static_cast<uint8_t>(pending_));
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

void BitWriter::Signed(int32_t value, int bits) {
    if (bits < 32 && bits > 0) {
        const int64_t lo = -(int64_t{1} << (bits - 1));
        const int64_t hi = (int64_t{1} << (bits - 1)) - 1;
        if (value < lo || value > hi)
            throw std::invalid_argument("value does not fit its signed bit field");
    } else if (bits == 0 && value != 0) {
        throw std::invalid_argument("value does not fit its signed bit field");
    }
    Unsigned(static_cast<uint32_t>(value), bits);
}

void BitWriter::Flush() {
    if (pendingBits_ > 0) {
        out_.U8(static_cast<uint8_t>(pending_ << (8 - pendingBits_)));
        pending_ = 0;
        pendingBits_ = 0;
    }
}

int SignedBits(int32_t v) {
    uint32_t magnitude = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return UnsignedBits(magnitude) + 1;
}

int UnsignedBits(uint32_t v) {
    int bits = 0;
    while (v != 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

} // namespace j2s
