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
// that InspectJpeg() accepted and what it found (`info`: the frame, and the tables it checked
// are read again as they stand); safe on any input nevertheless. Checks baseline and extended
// images only: others are returned from at once.
void CheckSequentialScans(std::span<const uint8_t> jpeg, const JpegInfo& info);

} // namespace j2s
