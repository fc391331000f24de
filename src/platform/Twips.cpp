#include "Twips.h"

#include <cmath>

namespace vm {

int TwipsToPixels(int twips, double logicalDpi) {
    return int(std::lround(twips / double(TwipsPerPixelAt96Dpi) * logicalDpi / 96.0));
}

int PixelsToTwips(int pixels, double logicalDpi) {
    return int(std::lround(pixels * double(TwipsPerPixelAt96Dpi) * 96.0 / logicalDpi));
}

} // namespace vm
