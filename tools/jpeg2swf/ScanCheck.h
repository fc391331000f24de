#pragma once
// Walks the Huffman-coded data of a sequential JPEG (baseline or extended) the way a strict
// decoder does and refuses what some players cannot decode although libjpeg decodes it without a
// word: a code that is not in its table, a coefficient past the end of a block, a restart marker
// missing, out of sequence or preceded by stray bytes, data that ends early or leaves bytes over.

#include "JpegInspect.h"

#include <cstdint>
#include <span>

namespace j2s {

// Returns when every scan decodes strictly; throws JpegFailure(reason) otherwise. Expects data
// that InspectJpeg() accepted, with what it found (`info`): each scan is decoded for that frame,
// with the Huffman tables and restart interval that stand before it. Safe on any input
// nevertheless. Returns at once for an image neither baseline nor extended (libjpeg's decoding
// checks those).
void CheckSequentialScans(std::span<const uint8_t> jpeg, const JpegInfo& info);

} // namespace j2s
