// jpeg2swf: JPEG images to a Flash movie. See UsageText() or docs/jpeg2swf.md.

#include "CommandLine.h"
#include "Converter.h"
#include "Messages.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const j2s::ParseResult parsed = j2s::ParseCommandLine(args);
    if (parsed.options.help) {
        std::fputs(j2s::UsageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (parsed.options.version) {
        std::fputs(j2s::VersionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!parsed.error.empty()) {
        j2s::ReportUsageError(stderr, parsed.error);
        return 2;
    }
    return j2s::Convert(parsed.options, stderr);
}
