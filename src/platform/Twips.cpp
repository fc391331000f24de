#include "Twips.h"

#include <cmath>

namespace vm {

int TwipsToPixels(int twips, double logicalDpi) {
    return int(std::lround(twips / double(TwipsPerPixelAt96Dpi) * logicalDpi / 96.0));
}

} // namespace vm
