#include "Messages.h"

namespace j2s {

std::string Escaped(std::string_view text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

void ReportInput(std::FILE* err, size_t index, size_t count, std::string_view path,
                 std::string_view reason) {
    const std::string line = "jpeg2swf: [" + std::to_string(index + 1) + "/" +
                             std::to_string(count) + "] " + Escaped(path) + ": " + Escaped(reason) +
                             "\n";
    std::fputs(line.c_str(), err);
}

void Report(std::FILE* err, std::string_view message) {
    const std::string line = "jpeg2swf: " + Escaped(message) + "\n";
    std::fputs(line.c_str(), err);
}

} // namespace j2s
