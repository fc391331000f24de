#pragma once
// Lines on standard error: every problem is exactly one line, so a caller can split the output
// by lines. A problem with one of the listed inputs reads "jpeg2swf: [i/n] PATH: REASON", i being
// the input's 1-based place among the n inputs.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace j2s {

// The text with control characters written as \n, \t, \r or \xNN and a backslash as \\.
std::string Escaped(std::string_view text);

// "jpeg2swf: [i/n] PATH: REASON" (index 0-based here), escaped, one line.
void ReportInput(std::FILE* err, size_t index, size_t count, std::string_view path,
                 std::string_view reason);

// "jpeg2swf: MESSAGE", escaped, one line.
void Report(std::FILE* err, std::string_view message);

} // namespace j2s
