#pragma once
// The whole conversion: check every input's header, fix timing and stage, then read, check,
// convert and write the images in order (two at a time in flight) into a temporary file that
// replaces the output only when complete.

#include "CommandLine.h"
#include "ImagePrep.h"

#include <cstdio>
#include <span>
#include <vector>

namespace j2s {

// Returns the exit status: 0 written, 1 failed (one line on `err` says why), 3 written with
// inputs left out (--skip-bad). With --check: 0 every input passed, 1 some failed.
int Convert(const Options& options, std::FILE* err);

// One image in memory to a one-frame movie in memory, by the steps a conversion takes for a
// file (header, size, check, preparation, writing). Throws Failure(reason).
std::vector<uint8_t> MovieFromMemory(std::span<const uint8_t> jpeg, const Limits& limits,
                                     int quality);

} // namespace j2s
