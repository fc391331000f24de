#pragma once
// Little-endian byte writer and most-significant-first bit writer for SWF records.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace j2s {

class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Bytes(std::span<const uint8_t> data);
    void PatchU16(size_t at, uint16_t v);
    void PatchU32(size_t at, uint32_t v);

    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    std::span<const uint8_t> View() const { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

// Packs bit fields into a ByteWriter; Flush() pads the last byte with zero bits.
class BitWriter {
public:
    explicit BitWriter(ByteWriter& out) : out_(out) {}
    ~BitWriter() { Flush(); }
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    void Unsigned(uint32_t value, int bits);
    void Signed(int32_t value, int bits);
    void Flag(bool on) { Unsigned(on ? 1 : 0, 1); }
    void Flush();

private:
    ByteWriter& out_;
    uint32_t pending_ = 0; // bits not yet written, right-aligned
    int pendingBits_ = 0;
};

// Smallest field width that holds v as a two's complement SB field (at least 1).
int SignedBits(int32_t v);
// Smallest field width that holds v as a UB field (0 for 0).
int UnsignedBits(uint32_t v);

} // namespace j2s
