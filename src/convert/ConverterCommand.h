#pragma once
// The converter's command line, in both of its forms: the text as it is composed for the
// record, and the program with its argument vector, which is what gets started. Nothing
// is ever handed to a shell or parsed back out of the text.
//
//   many to one:  "<converter>" -r <rate> --skip-bad [movie options] "<in 1>" ... "<in n>"  -o
//                 "<folder>/output.swf"
//   one to one:   "<converter>" [movie options] "<in>" -o "<folder>/<name>.swf"
//
// Many to one asks the converter to leave out the inputs it cannot use (--skip-bad): each
// one it leaves out gets one line on standard error, "jpeg2swf: [i/n] PATH: REASON", with i
// its place among the n inputs; the exit code is then 3 (written without them), or 1 when
// no input was usable (nothing written).

#include "fs/Paths.h"
#include "platform/MovieOptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vm {

inline constexpr char ConverterFileName[] = "jpeg2swf";
inline constexpr char ManyToOneFileName[] = "output.swf";
inline constexpr char SkipBadOption[] = "--skip-bad";
// The converter's exit code for a movie written with some inputs left out.
inline constexpr int ExitSomeLeftOut = 3;

struct ConverterCommand {
    QString commandLine;
    QString program;
    QStringList arguments;

    bool isEmpty() const { return program.isEmpty(); }
};

// The converter in the application folder.
QString ConverterPath();

// Images per second as text: up to 15 significant digits, no trailing zeros, "." as the
// decimal point whatever the user's locale (the converter reads it).
QString RateText(double rate);

// How the converter times a movie: a frame rate of 1/256 to 65535/256 frames per second, each
// image held for a whole number of frames that shows it within 0.5 % of its time, at most
// 16,000 frames in all.
inline constexpr int MaxMovieFrames = 16000;
// Whether the converter can time a movie of this many images at this rate (images per
// second, as it reads RateText): the converter's own search for the fewest frames per image.
bool MovieCarriesRate(double rate, qsizetype images);
// The delays in seconds per image from the shortest the converter takes up to the first one
// above it that it refuses for this many images: every one in between is carried (some longer
// ones, past a gap, may be too). No value when a movie cannot hold that many images.
struct DelayRange {
    double shortest = 0;
    double longest = 0;
};
std::optional<DelayRange> CarriedDelays(qsizetype images);

// The converter's options for the movie's options, each one only where it differs from its
// default, so that the plain movie's command stays as it always was. Many to one takes them
// all; a movie of one image (one to one) takes the stage, the fit and the background. Music
// spread over the pictures times the movie itself: then no rate is given (rateText empty).
QStringList MovieArguments(const MovieOptions& movie, bool manyToOne);
// Whether a many-to-one movie with these options takes its delay from the music.
bool DelayFromMusic(const MovieOptions& movie);

ConverterCommand ManyToOneCommand(const QString& converter, const QString& rateText,
                                  const QStringList& inputs, const QString& output,
                                  const MovieOptions& movie = {});
ConverterCommand OneToOneCommand(const QString& converter, const QString& input,
                                 const QString& output, const MovieOptions& movie = {});

// Where the results go. saveToFolder: the folder box's option; beside: next to the source.
// With neither, many to one has no output path and one to one keeps the previous one.
QString ManyToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                            const QString& firstRow, QChar sep = NativeSeparator);
// The image's name without extension: the extension is cut from the whole path first.
QString OneToOneBaseName(const QString& row, QChar sep = NativeSeparator);
QString OneToOneOutputPath(bool saveToFolder, bool beside, const QString& folderText,
                           const QString& row, const QString& previous,
                           QChar sep = NativeSeparator);
// The output path with " (number)" before its ".swf": "IMG_0001.swf" -> "IMG_0001 (2).swf".
QString NumberedOutputPath(const QString& output, int number);

// The converter's line about one of its inputs: "jpeg2swf: [i/n] rest", where i counts the
// n inputs from 1 and rest is the path as the converter wrote it, ": " and the reason.
struct InputLine {
    int index = 0; // place among the inputs, from 0 (the line's i - 1)
    QString rest;
};
// The line read as such when it is about one of `inputs` inputs (its n is inputs and its i
// from 1 to n), or nothing for any other line.
std::optional<InputLine> ReadInputLine(const QString& line, qsizetype inputs);

// A path or a reason as the converter writes it into its lines: a backslash doubled, a line
// feed, tab or carriage return as \n, \t, \r, any other control character as \xNN.
QString ConverterEscaped(const QString& text);
// The converter's escaped text as it was before; anything it would not have written stays.
QString ConverterUnescaped(const QString& text);
// The reason a line gives about the input, in plain text: the path that opens it is cut
// off where it is the input (escaped as the converter writes it, or as it stands); a line
// written otherwise keeps all it says.
QString InputReason(const InputLine& line, const QString& input);

// One input that the converter left out, as its line on standard error tells it.
struct LeftOutInput {
    int index = 0;  // place among the inputs, from 0
    QString reason; // the converter's words (InputReason)
};
struct LeftOutReport {
    QList<LeftOutInput> inputs; // in the order of the lines, each index once
    QStringList otherLines;     // every other non-empty line, unescaped
};
// Reads the converter's standard error of a many-to-one run with the given inputs. A line
// is taken by its "[i/n]" (n must be the number of inputs), never by the path it names.
LeftOutReport ReadLeftOutInputs(const QString& errorText, const QStringList& inputs);

} // namespace vm
