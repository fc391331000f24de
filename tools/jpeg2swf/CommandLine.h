#pragma once
// The converter's command line:
//   jpeg2swf -r RATE IN... -o OUT    many images to one movie, RATE images per second
//   jpeg2swf IN -o OUT               one image to a one-frame movie
//   jpeg2swf --check IN...           checks the inputs, writes nothing
// Options may stand anywhere; "--" ends them.

#include "SwfWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace j2s {

// How images meet the stage: only larger ones scaled down (shrink), every one scaled to fit whole
// (contain), or every one scaled to cover it, the overflow cut off (cover).
enum class Fit { Shrink, Contain, Cover };

struct Options {
    std::optional<double> rate;
    std::vector<std::string> inputs;
    std::string output;
    uint32_t stageWidth = 0, stageHeight = 0; // 0: from the images
    uint32_t background = 0xFFFFFF;
    Fit fit = Fit::Shrink;
    Advance advance = Advance::Time;
    bool advanceGiven = false;
    double crossfade = 0; // seconds; 0: a cut
    bool crossfadeGiven = false;
    bool fitGiven = false;
    bool compress = false;
    int quality = 95;
    bool loop = true;      // --end loop (the default); --end stop or --no-loop: false
    bool endGiven = false; // --end was given
    bool verbose = false;
    bool skipBad = false; // leave out inputs that fail, write the movie from the rest
    bool check = false;   // only check the inputs
    bool help = false;
    bool version = false;
    std::string audio;            // --audio FILE: the sound track ("" for none)
    bool spreadOverAudio = false; // the images share the track's length
};

// The options of `args` (without argv[0]). Throws UsageFailure for the first thing wrong with
// them, unless -h, --help or --version is given: then only those are sure to be set.
Options ParseCommandLine(const std::vector<std::string>& args);

// A rate in its strict form: a decimal with '.' (exponent allowed).
std::optional<double> ParseRate(const std::string& text);

std::string UsageText();
std::string VersionText();

} // namespace j2s
