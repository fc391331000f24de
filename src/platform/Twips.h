#pragma once
// Twips, the unit the window's form is laid out in: 1440 to the inch, so 15 to a pixel at
// 96 dpi. A screen with another logical dpi scales the pixels alike.

namespace vm {

inline constexpr int TwipsPerPixelAt96Dpi = 15;

// Twips to whole pixels (rounded) at the screen's logical dpi.
int TwipsToPixels(int twips, double logicalDpi);

} // namespace vm
