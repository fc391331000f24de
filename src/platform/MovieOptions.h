#pragma once
// The movie's options beside the delay: its size and how pictures fit it, the background, the
// transition, the music, what follows the last picture and how the show advances. Each is one
// setting, written through as every other setting; the defaults give the plain movie of a
// stage as large as the largest picture, cut from picture to picture, looping, timed.

#include <QColor>
#include <QSize>
#include <QString>

namespace vm {

class SettingsStore;

enum class MovieFit { Shrink, Contain, Cover };
enum class MovieEnd { Loop, Stop };
enum class MovieAdvance { Time, Click, Both };

struct MovieOptions {
    QSize size;                      // empty: the original size (widest by tallest picture)
    MovieFit fit = MovieFit::Shrink; // how each picture meets the stage
    QColor background{255, 255, 255};
    double crossfadeSeconds = 0;  // 0: a cut
    QString music;                // a sound file, or empty for none
    bool spreadOverMusic = false; // the delay is the music's length over the pictures
    MovieEnd atEnd = MovieEnd::Loop;
    MovieAdvance advance = MovieAdvance::Time;

    bool operator==(const MovieOptions&) const = default;
};

// The settings' names and their texts.
inline constexpr char MovieSizeKey[] = "MovieSize";             // "original" or "WxH"
inline constexpr char MovieFitKey[] = "MovieFit";               // shrink, contain, cover
inline constexpr char MovieBackgroundKey[] = "MovieBackground"; // RRGGBB
inline constexpr char CrossfadeKey[] = "Crossfade";             // seconds
inline constexpr char MusicKey[] = "Music";                     // a path, or empty
inline constexpr char SpreadOverMusicKey[] = "SpreadOverMusic"; // True, False
inline constexpr char AtEndKey[] = "AtEnd";                     // loop, stop
inline constexpr char AdvanceKey[] = "Advance";                 // time, click, both

// The largest stage side the movie format holds, in pixels.
inline constexpr int MaxStageSide = 6553;

// "original" for an empty size, else "WxH".
QString MovieSizeText(const QSize& size);
QString MovieFitText(MovieFit fit);             // "shrink", "contain", "cover"
QString MovieEndText(MovieEnd end);             // "loop", "stop"
QString MovieAdvanceText(MovieAdvance advance); // "time", "click", "both"
// "RRGGBB", upper case, no '#'.
QString ColourText(const QColor& colour);

// The options as stored; a value that is missing or cannot be read stands at its default (a
// store that cannot be read at all throws vm::Failure, as every read does).
MovieOptions ReadMovieOptions(const SettingsStore& settings);
// Writes every option that differs from what is stored.
void WriteMovieOptions(SettingsStore& settings, const MovieOptions& options);

} // namespace vm
