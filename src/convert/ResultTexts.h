#pragma once
// The sentences of the box that ends a conversion run, made from what the run found out.

#include "ToolRunner.h"

#include <QString>
#include <QStringList>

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

// The same under the name of what failed, for the details of the failure box.
QString FailureNote(const QString& subject, const RunResult& run, const QString& errorText,
                    const QString& output);

// A list in the details of the result box names this many files at most.
inline constexpr qsizetype MaxListedFiles = 1000;

// Files of a result, each with a note, for the details of the result box.
class FileNotes {
public:
    explicit FileNotes(QString heading) : heading_(std::move(heading)) {}
    void add(const QString& path, const QString& note);
    int count() const { return count_; }
    // The heading and one entry per file (MaxListedFiles at most, then how many more), or the
    // empty text for no file.
    QString text() const;

private:
    QString heading_;
    QStringList notes_;
    int count_ = 0;
};

// The parts that are not empty, with the separator between each two.
QString JoinNonEmpty(const QStringList& parts, const QString& separator);
// The details of a box from its parts: those that are not empty, an empty line between.
QString JoinDetails(const QStringList& parts);

} // namespace vm
