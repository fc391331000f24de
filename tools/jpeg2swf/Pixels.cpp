#include "Pixels.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace j2s {

PixelImage CmykToRgb(const uint8_t* cmyk, int width, int height, CmykInks inks) {
    const bool inverted = inks == CmykInks::AdobeInverted;
    PixelImage out{width, height, 3, std::vector<uint8_t>(size_t(width) * height * 3)};
    const size_t n = size_t(width) * height;
    uint8_t* o = out.pixels.data();
    for (size_t i = 0; i < n; ++i, cmyk += 4, o += 3) {
        // With inverted samples, each value is already 255 - ink.
        const unsigned k = inverted ? cmyk[3] : 255U - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? cmyk[c] : 255U - cmyk[c];
            o[c] = static_cast<uint8_t>((v * k + 127) / 255);
        }
    }
    return out;
}

PixelImage Orient(PixelImage image, int orientation) {
    if (orientation <= 1 || orientation > 8)
        return image;
    const int w = image.width, h = image.height, ch = image.channels;
    const bool swap = orientation >= 5;
    PixelImage out{swap ? h : w, swap ? w : h, ch, std::vector<uint8_t>(image.pixels.size())};
    const int ow = out.width, oh = out.height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = image.pixels.data() + size_t(y) * w * ch;
        for (int x = 0; x < w; ++x, src += ch) {
            int ox = 0, oy = 0;
            switch (orientation) {
            case 2:
                ox = w - 1 - x;
                oy = y;
                break; // mirror horizontally
            case 3:
                ox = w - 1 - x;
                oy = h - 1 - y;
                break; // rotate 180
            case 4:
                ox = x;
                oy = h - 1 - y;
                break; // mirror vertically
            case 5:
                ox = y;
                oy = x;
                break; // transpose
            case 6:
                ox = h - 1 - y;
                oy = x;
                break; // rotate 90 clockwise
            case 7:
                ox = h - 1 - y;
                oy = w - 1 - x;
                break; // transverse
            case 8:
                ox = y;
                oy = w - 1 - x;
                break; // rotate 90 counter-clockwise
            }
            std::memcpy(out.pixels.data() + (size_t(oy) * ow + ox) * ch, src, ch);
        }
    }
    (void)oh;
    return out;
}

PixelImage CropPixels(const PixelImage& image, int x, int y, int width, int height) {
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > image.width ||
        y + height > image.height)
        throw std::invalid_argument("CropPixels outside the image");
    const int ch = image.channels;
    PixelImage out{width, height, ch, std::vector<uint8_t>(size_t(width) * height * ch)};
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = image.pixels.data() + (size_t(y + row) * image.width + x) * ch;
        std::copy(from, from + size_t(width) * ch, out.pixels.data() + size_t(row) * width * ch);
    }
    return out;
}

PixelImage ResampleDown(const PixelImage& image, int width, int height) {
    if (width <= 0 || height <= 0 || width > image.width || height > image.height)
        throw std::invalid_argument("ResampleDown only shrinks");
    if (width == image.width && height == image.height)
        return image;
    const int ch = image.channels;
    PixelImage out{width, height, ch, std::vector<uint8_t>(size_t(width) * height * ch)};
    // Fixed point area average: each target pixel covers sw x sh source pixels (fractional).
    const double sx = double(image.width) / width;
    const double sy = double(image.height) / height;
    std::vector<double> acc(size_t(width) * ch);
    for (int ty = 0; ty < height; ++ty) {
        const double y0 = ty * sy, y1 = (ty + 1) * sy;
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int y = int(y0); y < image.height && y < y1; ++y) {
            const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
            if (wy <= 0)
                continue;
            const uint8_t* row = image.pixels.data() + size_t(y) * image.width * ch;
            for (int tx = 0; tx < width; ++tx) {
                const double x0 = tx * sx, x1 = (tx + 1) * sx;
                for (int x = int(x0); x < image.width && x < x1; ++x) {
                    const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
                    if (wx <= 0)
                        continue;
                    const double wgt = wx * wy;
                    for (int c = 0; c < ch; ++c)
                        acc[size_t(tx) * ch + c] += wgt * row[size_t(x) * ch + c];
                }
            }
        }
        const double area = sx * sy;
        uint8_t* o = out.pixels.data() + size_t(ty) * width * ch;
        for (size_t i = 0; i < acc.size(); ++i) {
            const double v = acc[i] / area + 0.5;
            o[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return out;
}

} // namespace j2s
