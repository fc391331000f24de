#include "Messages.h"

namespace j2s {

namespace {

// The text with control characters written as \n, \t, \r or \xNN and a backslash as \\.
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

} // namespace

void ReportInput(std::FILE* err, size_t index, size_t count, std::string_view path,
                 std::string_view reason) {
    const std::string line = "jpeg2swf: [" + std::to_string(index + 1) + "/" +
                             std::to_string(count) + "] " + Escaped(path) + ": " + Escaped(reason) +
                             "\n";
    std::fputs(line.c_str(), err);
}

void ReportInputFailure(std::FILE* err, const InputFailure& failure) {
    ReportInput(err, failure.index, failure.count, failure.path, failure.what());
}

void Report(std::FILE* err, std::string_view message) {
    const std::string line = "jpeg2swf: " + Escaped(message) + "\n";
    std::fputs(line.c_str(), err);
}

void NoteImageScaled(std::FILE* err, size_t index, size_t count, std::string_view path,
                     std::string_view from, std::string_view fit, std::string_view to) {
    ReportInput(err, index, count, path,
                "note: " + std::string(from) + " is larger than " + std::string(fit) +
                    "; scaled down to " + std::string(to));
}

void NoteImageFitted(std::FILE* err, size_t index, size_t count, std::string_view path,
                     std::string_view from, std::string_view whole, bool up, bool cover,
                     std::string_view part) {
    const std::string goal = cover ? " to cover the stage" : " to fit the stage";
    std::string text = "note: " + std::string(from);
    if (from == whole) {
        text += " cropped to " + std::string(part) + goal;
    } else {
        text += (up ? " scaled up to " : " scaled down to ") + std::string(whole) + goal;
        if (!part.empty())
            text += ", cropped to " + std::string(part);
    }
    ReportInput(err, index, count, path, text);
}

void NoteImageDone(std::FILE* err, size_t index, size_t count, std::string_view path,
                   std::string_view description) {
    ReportInput(err, index, count, path, description);
}

void NoteScaledCount(std::FILE* err, size_t scaled, size_t images, std::string_view fit) {
    Report(err, "note: " + std::to_string(scaled) + " of " + std::to_string(images) +
                    " image(s) larger than " + std::string(fit) + " scaled down to fit");
}

void ReportWritten(std::FILE* err, std::string_view output, size_t images, uint32_t frames,
                   double framesPerSecond) {
    char line[160];
    std::snprintf(line, sizeof line, ": %zu image(s), %u frame(s) at %.4f fps", images, frames,
                  framesPerSecond);
    Report(err, "wrote " + std::string(output) + line);
}

void ReportUsageError(std::FILE* err, std::string_view message) {
    Report(err, message);
    std::fputs("Try 'jpeg2swf --help' for more information.\n", err);
}

} // namespace j2s
