#pragma once
// The whole conversion: check every input's header, fix timing and stage, then read, check,
// convert and write the images in order (two at a time in flight) into a temporary file that
// replaces the output only when complete.

#include "CommandLine.h"
#include "ImageSize.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace j2s {

// Exit statuses of the program.
constexpr int kExitDone = 0;          // the movie written (--check: every input passed)
constexpr int kExitFailed = 1;        // an input or the output failed (--check: an input failed)
constexpr int kExitUsage = 2;         // a wrong command line
constexpr int kExitInputsLeftOut = 3; // --skip-bad: the movie written without some inputs

// Runs the conversion (or with --check, the check) that `options` ask for; notes and the lines
// of inputs left out go to `err`. Returns kExitDone, kExitInputsLeftOut, or kExitFailed when
// --check refused an input or --skip-bad left out every input (each has had its line).
// Throws InputFailure for an input that fails, Failure for the movie.
int Convert(const Options& options, std::FILE* err);

// One image in memory to a one-frame movie in memory, by the steps a conversion takes for a
// file (header, size, check, preparation, writing). Throws Failure(reason).
std::vector<uint8_t> MovieFromMemory(std::span<const uint8_t> jpeg, const Limits& limits,
                                     int quality);

} // namespace j2s
