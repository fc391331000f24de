#include "CommandLine.h"

#include "Failure.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#ifndef JPEG2SWF_VERSION
#define JPEG2SWF_VERSION "0"
#endif

namespace j2s {

std::optional<double> ParseRate(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.'))
        return std::nullopt; // also keeps out "inf", "nan" and a second sign
    double value = 0;
    const auto [end, ec] =
        std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// The other strict number forms: a whole number, and a colour as RRGGBB (a leading '#' allowed).
std::optional<long> ParseWholeNumber(const std::string& text) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseColour(const std::string& text) {
    std::string_view s = text;
    if (!s.empty() && s.front() == '#')
        s.remove_prefix(1);
    if (s.size() != 6)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// An option without a value: sets one flag.
struct Switch {
    std::string_view name;
    bool Options::*flag;
    bool value;
};

constexpr Switch kSwitches[] = {
    {"-h", &Options::help, true},
    {"--help", &Options::help, true},
    {"--version", &Options::version, true},
    {"-z", &Options::compress, true},
    {"-v", &Options::verbose, true},
    {"--skip-bad", &Options::skipBad, true},
    {"--check", &Options::check, true},
    {"--no-loop", &Options::loop, false},
    {"--spread-over-audio", &Options::spreadOverAudio, true},
};

void SetRate(Options& o, const std::string& v) {
    const auto rate = ParseRate(v);
    if (o.rate)
        throw UsageFailure("option -r given twice");
    if (!rate || *rate <= 0) {
        throw UsageFailure(
            "RATE must be a positive number such as 1, 0.5 or 1e-3 (with a '.' point), not '" + v +
            "'");
    }
    o.rate = rate;
}

// An empty output name is refused, so an empty one means no -o so far.
void SetOutput(Options& o, const std::string& v) {
    if (!o.output.empty())
        throw UsageFailure("option -o given twice");
    if (v.empty())
        throw UsageFailure("the output file name is empty");
    o.output = v;
}

uint32_t StageSide(const std::string& option, const std::string& v) {
    const auto n = ParseWholeNumber(v);
    if (!n || *n < 1 || *n > 8191) {
        throw UsageFailure("option " + option + " needs a size from 1 to 8191 pixels, not '" + v +
                           "'");
    }
    return static_cast<uint32_t>(*n);
}

void SetStageWidth(Options& o, const std::string& v) {
    o.stageWidth = StageSide("-W", v);
}

void SetStageHeight(Options& o, const std::string& v) {
    o.stageHeight = StageSide("-H", v);
}

void SetBackground(Options& o, const std::string& v) {
    const auto c = ParseColour(v);
    if (!c)
        throw UsageFailure("option -b needs a colour as RRGGBB, not '" + v + "'");
    o.background = *c;
}

void SetQuality(Options& o, const std::string& v) {
    const auto n = ParseWholeNumber(v);
    if (!n || *n < 1 || *n > 100)
        throw UsageFailure("option -q needs a quality from 1 to 100, not '" + v + "'");
    o.quality = static_cast<int>(*n);
}

// The value of an option that takes one of a few words, once. Throws UsageFailure.
template <typename T>
T Keyword(const std::string& option, const std::string& v, bool& given,
          std::initializer_list<std::pair<const char*, T>> words) {
    if (given)
        throw UsageFailure("option " + option + " given twice");
    std::string choices; // "a, b or c"
    size_t i = 0;
    for (const auto& [word, value] : words) {
        if (v == word) {
            given = true;
            return value;
        }
        choices += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(word);
        ++i;
    }
    throw UsageFailure("option " + option + " needs " + choices + ", not '" + v + "'");
}

// --end loop|stop; --no-loop is another name for --end stop.
void SetEnd(Options& o, const std::string& v) {
    const bool loop = Keyword("--end", v, o.endGiven, {std::pair{"loop", true}, {"stop", false}});
    if (loop && !o.loop)
        throw UsageFailure("--no-loop and --end loop contradict each other");
    o.loop = loop;
}

void SetFit(Options& o, const std::string& v) {
    o.fit = Keyword(
        "--fit", v, o.fitGiven,
        {std::pair{"shrink", Fit::Shrink}, {"contain", Fit::Contain}, {"cover", Fit::Cover}});
}

void SetCrossfade(Options& o, const std::string& v) {
    if (o.crossfadeGiven)
        throw UsageFailure("option --crossfade given twice");
    const auto seconds = ParseRate(v);
    if (!seconds) {
        throw UsageFailure("option --crossfade needs seconds such as 0, 0.5 or 1 (with a '.' "
                           "point), not '" +
                           v + "'");
    }
    o.crossfade = *seconds;
    o.crossfadeGiven = true;
}

void SetAdvance(Options& o, const std::string& v) {
    o.advance = Keyword(
        "--advance", v, o.advanceGiven,
        {std::pair{"time", Advance::Time}, {"click", Advance::Click}, {"both", Advance::Both}});
}

void SetAudio(Options& o, const std::string& v) {
    if (!o.audio.empty())
        throw UsageFailure("option --audio given twice");
    if (v.empty())
        throw UsageFailure("the --audio file name is empty");
    o.audio = v;
}

// An option with a value: `set` checks the value and stores it. Throws UsageFailure.
struct ValueOption {
    std::string_view name;
    void (*set)(Options& options, const std::string& value);
};

constexpr ValueOption kValueOptions[] = {
    {"-r", SetRate},           {"-o", SetOutput},     {"-W", SetStageWidth},
    {"-H", SetStageHeight},    {"-b", SetBackground}, {"-q", SetQuality},
    {"--end", SetEnd},         {"--fit", SetFit},     {"--crossfade", SetCrossfade},
    {"--advance", SetAdvance}, {"--audio", SetAudio},
};

const Switch* FindSwitch(std::string_view name) {
    for (const Switch& s : kSwitches)
        if (s.name == name)
            return &s;
    return nullptr;
}

const ValueOption* FindValueOption(std::string_view name) {
    for (const ValueOption& v : kValueOptions)
        if (v.name == name)
            return &v;
    return nullptr;
}

// An option as written: its name and, for one that takes a value, the word after it.
struct OptionWord {
    std::string name;
    std::optional<std::string> value; // empty when the command line ends first
};

struct SplitLine {
    std::vector<std::string> inputs;
    std::vector<OptionWord> options; // in the order given
};

// Sorts the words into inputs and options, checking nothing: options may stand anywhere, "--"
// ends them, and "-" alone is an input.
SplitLine Split(const std::vector<std::string>& args) {
    SplitLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-')
            line.inputs.push_back(a);
        else if (a == "--")
            optionsEnded = true;
        else if (FindValueOption(a) && i + 1 < args.size())
            line.options.push_back({a, args[++i]});
        else
            line.options.push_back({a, std::nullopt});
    }
    return line;
}

// Sets an option that is not a switch. Throws UsageFailure.
void ApplyValueOption(Options& o, const OptionWord& word) {
    const ValueOption* option = FindValueOption(word.name);
    if (!option) {
        throw UsageFailure("unknown option '" + word.name +
                           "' (put -- before file names that start with '-')");
    }
    if (!word.value)
        throw UsageFailure("option " + word.name + " needs a value");
    option->set(o, *word.value);
}

// What the options ask for as a whole. Throws UsageFailure.
void CheckCombination(const Options& o) {
    const bool haveOutput = !o.output.empty();
    if (o.inputs.empty())
        throw UsageFailure("no input file given");
    if (o.spreadOverAudio && o.audio.empty())
        throw UsageFailure("--spread-over-audio needs a sound track (--audio FILE)");
    if (o.spreadOverAudio && o.rate)
        throw UsageFailure("--spread-over-audio sets the rate from the sound track; drop -r");
    if (o.check) {
        if (haveOutput)
            throw UsageFailure("--check writes nothing; it takes no -o");
        return;
    }
    if (!haveOutput)
        throw UsageFailure("no output file given (-o OUT)");
    if (!o.rate && !o.spreadOverAudio && o.inputs.size() > 1 && o.advance != Advance::Click)
        throw UsageFailure("several input files need a rate (-r RATE)");
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
    const SplitLine line = Split(args);
    Options o;
    o.inputs = line.inputs;
    for (const OptionWord& word : line.options)
        if (const Switch* s = FindSwitch(word.name))
            o.*(s->flag) = s->value;
    // Help and version are answered whatever else the command line holds.
    if (o.help || o.version)
        return o;
    for (const OptionWord& word : line.options)
        if (!FindSwitch(word.name))
            ApplyValueOption(o, word);
    CheckCombination(o);
    return o;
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
           "  --fit shrink|contain|cover\n"
           "              how images meet the stage: shrink (the default) scales only those\n"
           "              larger than the stage down to fit; contain scales every image up or\n"
           "              down to fit whole, the background around it; cover scales every\n"
           "              image to cover the stage, centred, cutting off what overflows\n"
           "  --crossfade SECONDS\n"
           "              each image fades into the next over the last SECONDS of its time\n"
           "              (default 0: a cut; at most half the time an image is shown)\n"
           "  --advance time|click|both\n"
           "              time (the default): each image stays 1/RATE seconds; click: each\n"
           "              image stays until the viewer clicks the movie or presses Space,\n"
           "              Right, Down or Page Down (Left, Up, Page Up go back, Home and End\n"
           "              to the first and last); both: timed, and those skip at once\n"
           "  --audio FILE\n"
           "              a sound track played in step with the pictures, ending with the\n"
           "              last one (looping, it starts again with the first); MP3 at 44100,\n"
           "              22050 or 11025 Hz goes in as it is, other MP3, WAV, FLAC and Ogg\n"
           "              files are converted to MP3 at 44100 Hz; with --advance click the\n"
           "              track plays on its own, whole, from the first image\n"
           "  --spread-over-audio\n"
           "              each image is shown for the track's length divided by the number\n"
           "              of images (in place of -r)\n"
           "  -b RRGGBB   background colour (default FFFFFF, white; #RRGGBB also works)\n"
           "  -z          compressed movie (CWS)\n"
           "  -q N        quality 1..100 for images that must be re-encoded (default 95)\n"
           "  --end loop|stop\n"
           "              what follows the last image: the first again (loop, the default)\n"
           "              or nothing, the last image stays (stop)\n"
           "  --no-loop   the same as --end stop\n"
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
