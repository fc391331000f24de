#include "CommandLine.h"

#include <cctype>
#include <charconv>
#include <cmath>

#ifndef JPEG2SWF_VERSION
#define JPEG2SWF_VERSION "0"
#endif

namespace j2s {

std::optional<double> ParseRate(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) {
        return std::nullopt; // also keeps out "inf", "nan" and a second sign
    }
    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long> ParseWholeNumber(const std::string& text) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint32_t> ParseColour(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '#') {
        s.remove_prefix(1);
    }
    if (s.size() != 6) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return value;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](std::string message) {
        if (r.error.empty()) {
            r.error = std::move(message);
        }
    };
    bool optionsEnded = false;
    bool haveOutput = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "-h" || a == "--help") {
            o.help = true;
            continue;
        }
        if (a == "--version") {
            o.version = true;
            continue;
        }
        if (a == "-z") {
            o.compress = true;
            continue;
        }
        if (a == "-v") {
            o.verbose = true;
            continue;
        }
        if (a == "--skip-bad") {
            o.skipBad = true;
            continue;
        }
        if (a == "--check") {
            o.check = true;
            continue;
        }
        if (a == "--no-loop") {
            o.loop = false;
            continue;
        }
        const bool takesValue =
            a == "-r" || a == "-o" || a == "-W" || a == "-H" || a == "-b" || a == "-q";
        if (!takesValue) {
            fail("unknown option '" + a + "' (put -- before file names that start with '-')");
            continue;
        }
        if (i + 1 >= args.size()) {
            fail("option " + a + " needs a value");
            continue;
        }
        const std::string& v = args[++i];
        if (a == "-r") {
            const auto rate = ParseRate(v);
            if (o.rate) {
                fail("option -r given twice");
            } else if (!rate || *rate <= 0) {
                fail("RATE must be a positive number such as 1, 0.5 or 1e-3 (with a '.' point), "
                     "not '" +
                     v + "'");
            } else {
                o.rate = rate;
            }
        } else if (a == "-o") {
            if (haveOutput) {
                fail("option -o given twice");
            } else if (v.empty()) {
                fail("the output file name is empty");
            }
            haveOutput = true;
            o.output = v;
        } else if (a == "-W" || a == "-H") {
            const auto n = ParseWholeNumber(v);
            if (!n || *n < 1 || *n > 8191) {
                fail("option " + a + " needs a size from 1 to 8191 pixels, not '" + v + "'");
            } else {
                (a == "-W" ? o.stageWidth : o.stageHeight) = static_cast<uint32_t>(*n);
            }
        } else if (a == "-b") {
            const auto c = ParseColour(v);
            if (!c) {
                fail("option -b needs a colour as RRGGBB, not '" + v + "'");
            } else {
                o.background = *c;
            }
        } else if (a == "-q") {
            const auto n = ParseWholeNumber(v);
            if (!n || *n < 1 || *n > 100) {
                fail("option -q needs a quality from 1 to 100, not '" + v + "'");
            } else {
                o.quality = static_cast<int>(*n);
            }
        }
    }
    if (o.help || o.version) {
        r.error.clear();
        return r;
    }
    if (o.inputs.empty()) {
        fail("no input file given");
    } else if (o.check) {
        if (haveOutput) {
            fail("--check writes nothing; it takes no -o");
        }
    } else if (!haveOutput) {
        fail("no output file given (-o OUT)");
    } else if (!o.rate && o.inputs.size() > 1) {
        fail("several input files need a rate (-r RATE)");
    }
    return r;
}

std::string UsageText() {
    return "Usage: jpeg2swf -r RATE IN.jpg... -o OUT.swf   many images, one movie\n"
           "       jpeg2swf IN.jpg -o OUT.swf              one image, a one-frame movie\n"
           "       jpeg2swf --check IN.jpg...              check images, write nothing\n"
           "\n"
           "Turns JPEG images into a Flash movie (SWF). Each image is shown in turn for 1/RATE\n"
           "seconds; RATE is images per second, a decimal number with a '.' point (0.5 shows\n"
           "each image 2 seconds). Options may stand anywhere; -- ends them.\n"
           "\n"
           "Options:\n"
           "  -r RATE     images per second (many to one)\n"
           "  -o OUT      the movie to write; it appears only when complete\n"
           "  -W N        stage width in pixels (default: the widest image)\n"
           "  -H N        stage height in pixels (default: the tallest image)\n"
           "              images larger than the stage are scaled down to fit\n"
           "  -b RRGGBB   background colour (default FFFFFF, white; #RRGGBB also works)\n"
           "  -z          compressed movie (CWS)\n"
           "  -q N        quality 1..100 for images that must be re-encoded (default 95)\n"
           "  --no-loop   stop at the last image instead of starting over\n"
           "  --skip-bad  leave out inputs that fail the check (each named on standard\n"
           "              error) and write the movie from the rest\n"
           "  --check     check each input as a conversion does; print a line for each\n"
           "              one that fails, nothing for those that pass\n"
           "  -v          one line per image on standard error\n"
           "  -h, --help  this text\n"
           "  --version   the version\n"
           "\n"
           "A problem with an input is one line on standard error,\n"
           "  jpeg2swf: [i/n] PATH: REASON\n"
           "i being the input's place among the n inputs; control characters in PATH and\n"
           "REASON are written as \\n, \\t, \\xNN, and a backslash as \\\\.\n"
           "\n"
           "The output is written to an unnamed file in the output's folder and takes its\n"
           "name only when complete. A symbolic link at OUT is not followed: the movie\n"
           "replaces the link itself.\n"
           "\n"
           "Exit status: 0 when the movie was written (with --check: every input passed),\n"
           "1 when an input or the output failed (--check: an input failed), 2 for a wrong\n"
           "command line, 3 with --skip-bad when the movie was written and some inputs were\n"
           "left out.\n";
}

std::string VersionText() {
    return std::string("jpeg2swf ") + JPEG2SWF_VERSION + "\n";
}

} // namespace j2s
