#include "ImageSize.h"

#include <algorithm>
#include <cmath>

namespace j2s {

// Velmarrow's Preview Slideshow reckons the same sizes (src/extras/SlideshowPreview.cpp), so that
// it shows what the movie will: a change here is a change there.
Size FitSize(uint32_t width, uint32_t height, const Limits& limits) {
    const double sw = double(limits.maxWidth) / width;
    const double sh = double(limits.maxHeight) / height;
    const double sa = std::sqrt(double(limits.maxPixels) / (double(width) * height));
    const double s = std::min({sw, sh, sa});
    if (s >= 1.0)
        return {width, height};
    uint64_t tw, th;
    if (s == sw) {
        tw = limits.maxWidth;
        th = uint64_t{height} * limits.maxWidth / width;
    } else if (s == sh) {
        th = limits.maxHeight;
        tw = uint64_t{width} * limits.maxHeight / height;
    } else {
        tw = static_cast<uint64_t>(std::floor(width * s));
        th = static_cast<uint64_t>(std::floor(height * s));
    }
    tw = std::clamp<uint64_t>(tw, 1, limits.maxWidth);
    th = std::clamp<uint64_t>(th, 1, limits.maxHeight);
    while (tw * th > limits.maxPixels)
        if (tw >= th && tw > 1)
            --tw;
        else if (th > 1)
            --th;
        else
            break;
    return {static_cast<uint32_t>(tw), static_cast<uint32_t>(th)};
}

std::string SizeText(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace j2s
