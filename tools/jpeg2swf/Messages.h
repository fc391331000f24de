#pragma once
// Lines on standard error: every problem is exactly one line, so a caller can split the output
// by lines. A problem with one of the listed inputs reads "jpeg2swf: [i/n] PATH: REASON", i being
// the input's 1-based place among the n inputs.

#include "Failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace j2s {

// "jpeg2swf: [i/n] PATH: REASON" (index 0-based here), escaped, one line.
void ReportInput(std::FILE* err, size_t index, size_t count, std::string_view path,
                 std::string_view reason);

// The input's line for its failure.
void ReportInputFailure(std::FILE* err, const InputFailure& failure);

// "jpeg2swf: MESSAGE", escaped, one line.
void Report(std::FILE* err, std::string_view message);

// --verbose, per image: "note: FROM is larger than FIT; scaled down to TO".
void NoteImageScaled(std::FILE* err, size_t index, size_t count, std::string_view path,
                     std::string_view from, std::string_view fit, std::string_view to);

// --verbose, per image with --fit contain or cover: "note: FROM scaled up|down to WHOLE to fit
// the stage" or "... to cover the stage", with ", cropped to PART" when only PART of it shows.
void NoteImageFitted(std::FILE* err, size_t index, size_t count, std::string_view path,
                     std::string_view from, std::string_view whole, bool up, bool cover,
                     std::string_view part);

// --verbose, per image: what was done to it.
void NoteImageDone(std::FILE* err, size_t index, size_t count, std::string_view path,
                   std::string_view description);

// "note: N of M image(s) larger than FIT scaled down to fit".
void NoteScaledCount(std::FILE* err, size_t scaled, size_t images, std::string_view fit);

// --verbose, at the end: "wrote OUT: N image(s), F frame(s) at R fps".
void ReportWritten(std::FILE* err, std::string_view output, size_t images, uint32_t frames,
                   double framesPerSecond);

// A wrong command line: "jpeg2swf: MESSAGE" and where to find help.
void ReportUsageError(std::FILE* err, std::string_view message);

} // namespace j2s
