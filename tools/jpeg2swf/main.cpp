// jpeg2swf: JPEG images to a Flash movie. See UsageText() or docs/jpeg2swf.md.

#include "CommandLine.h"
#include "Converter.h"
#include "Failure.h"
#include "Messages.h"

#include <cstdio>

namespace {

// Help and version go to standard output; a failed write is a failure.
int PrintAnswer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? j2s::kExitDone : j2s::kExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const j2s::Options options = j2s::ParseCommandLine(args);
        if (options.help)
            return PrintAnswer(j2s::UsageText());
        if (options.version)
            return PrintAnswer(j2s::VersionText());
        return j2s::Convert(options, stderr);
    } catch (const j2s::UsageFailure& f) {
        j2s::ReportUsageError(stderr, f.what());
        return j2s::kExitUsage;
    } catch (const j2s::InputFailure& f) {
        j2s::ReportInputFailure(stderr, f);
        return j2s::kExitFailed;
    } catch (const j2s::Failure& f) {
        j2s::Report(stderr, f.what());
        return j2s::kExitFailed;
    }
}
