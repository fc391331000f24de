#pragma once
// The sentences of the box that ends a conversion run, made from what the run found out.

#include "ToolRunner.h"

#include <QString>

namespace vm {

// The sentence the result box adds about a movie of this many bytes: its size in MB
// (1,000,000 bytes) when it is over 100 MB, else the empty text.
QString LargeMovieNote(qint64 bytes);

// A many-to-one run that made its movie.
struct ManyToOneDone {
    QString movie;
    qint64 movieBytes = 0;
    int leftOut = 0; // inputs the converter left out of the movie
    int inputs = 0;  // inputs it was given
};
// "Done." with the movie's path, then the notes on a large movie and on files left out.
QString ManyToOneDoneText(const ManyToOneDone& done);

// Where a one-to-one run saved its movies.
enum class MovieFolder { None, Chosen, BesideSource };

// A one-to-one run that made at least one movie.
struct OneToOneDone {
    MovieFolder where = MovieFolder::None;
    QString folder; // the chosen folder, as typed
    qint64 largestBytes = 0;
    int failed = 0; // rows that gave no movie
    int rows = 0;
};
// "Done." with where the movies are, then the notes on a large movie and on files that could
// not be converted; the empty text when the movies went to no known place (then no box is
// shown).
QString OneToOneDoneText(const OneToOneDone& done);

// The box's text when no movie was made (its details tell why).
inline constexpr char ConversionFailedText[] = "Conversion failed.";

// What went wrong with one converter run that was to write output, in the converter's words
// (errorText) where it gave any.
QString FailureReason(const RunResult& run, const QString& errorText, const QString& output);

} // namespace vm
