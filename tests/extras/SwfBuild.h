#pragma once
// Small hand-made movies for the player's tests: a header and tags written byte by byte, so a
// test can make exactly the movie (or the damage) it needs.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <initializer_list>

namespace vm::test {

class SwfBuild {
public:
    // "FWS", version 10, a stage of width x height pixels, 12 frames a second, `frames` frames.
    SwfBuild(int width, int height, int frames, char signature = 'F') {
        b_.append(signature).append("WS").append(char(10));
        U32(0);
        Rect(0, width * 20, 0, height * 20);
        U16(12 << 8);
        U16(uint16_t(frames));
    }
    void U8(uint8_t v) { b_.append(char(v)); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Raw(const QByteArray& bytes) { b_.append(bytes); }
    // A RECT of 22-bit fields.
    void Rect(int x0, int x1, int y0, int y1) {
        Bits({{22, 5}, {x0, 22}, {x1, 22}, {y0, 22}, {y1, 22}});
    }
    // Bit fields, most significant first, padded to a byte: {value, bits}.
    void Bits(std::initializer_list<std::pair<int64_t, int>> fields) {
        uint32_t acc = 0;
        int n = 0;
        for (auto [v, bits] : fields)
            for (int i = bits - 1; i >= 0; --i) {
                acc = acc << 1 | ((uint64_t(v) >> i) & 1);
                if (++n == 8) {
                    U8(uint8_t(acc));
                    acc = 0;
                    n = 0;
                }
            }
        if (n)
            U8(uint8_t(acc << (8 - n)));
    }
    // A tag in the long form with its body.
    void Tag(int code, const QByteArray& body) {
        U16(uint16_t(code << 6 | 0x3F));
        U32(uint32_t(body.size()));
        b_.append(body);
    }
    void ShowFrame() { Tag(1, {}); }
    void End() { U16(0); }
    // The bytes, the header's length set to their count.
    QByteArray Bytes() const {
        QByteArray out = b_;
        const uint32_t n = uint32_t(out.size());
        for (int i = 0; i < 4; ++i)
            out[4 + i] = char(n >> (8 * i));
        return out;
    }

private:
    QByteArray b_;
};

// The body of a tag built the same way.
inline QByteArray Body(const std::function<void(SwfBuild&)>& fill) {
    SwfBuild b(1, 1, 1);
    const int head = b.Bytes().size();
    fill(b);
    return b.Bytes().mid(head);
}

} // namespace vm::test
