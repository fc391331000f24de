#include "ResultTexts.h"

namespace vm {

namespace {

// A note added to the box's text, after an empty line; none when it is empty.
void AddNote(QString& text, const QString& note) {
    if (!note.isEmpty())
        text += QStringLiteral("\r\r") + note;
}

// The note on `some` of `all` files (the sentence's %1 and %2), when there are some.
void AddFilesNote(QString& text, int some, int all, const QString& sentence) {
    if (some > 0)
        AddNote(text, sentence.arg(some).arg(all));
}

} // namespace

QString LargeMovieNote(qint64 bytes) {
    constexpr qint64 Megabyte = 1000000;
    if (bytes <= 100 * Megabyte)
        return {};
    return QStringLiteral("The movie is %1 MB; \"Movie Options...\" can make it smaller.")
        .arg((bytes + Megabyte / 2) / Megabyte);
}

QString ManyToOneDoneText(const ManyToOneDone& done) {
    QString text = QStringLiteral("Done.\r\rSWF file created: ") + done.movie;
    AddNote(text, LargeMovieNote(done.movieBytes));
    AddFilesNote(text, done.leftOut, done.inputs,
                 QStringLiteral("%1 of %2 files were left out; see the details."));
    return text;
}

QString OneToOneDoneText(const OneToOneDone& done) {
    QString text;
    if (done.where == MovieFolder::Chosen)
        text = QStringLiteral("Done.\r\rOutput SWF files are located in ") + done.folder;
    else if (done.where == MovieFolder::BesideSource)
        text = QStringLiteral("Done.\r\rOutput SWF files are located in folder of original files");
    else
        return {};
    AddNote(text, LargeMovieNote(done.largestBytes));
    AddFilesNote(text, done.failed, done.rows,
                 QStringLiteral("%1 of %2 files could not be converted; see the details."));
    return text;
}

QString FailureReason(const RunResult& run, const QString& errorText, const QString& output) {
    // Why it could not be started is our own text, never the converter's.
    if (!run.started())
        return QStringLiteral("The converter could not be started (error %1): %2")
            .arg(int(run.startError))
            .arg(run.errorText.trimmed());
    const QString message = errorText.trimmed();
    QString reason;
    if (run.signal > 0)
        reason = QStringLiteral("The converter was killed by %1.").arg(SignalText(run.signal));
    else if (run.exitCode != 0)
        reason = QStringLiteral("The converter ended with exit code %1.").arg(run.exitCode);
    else
        reason = QStringLiteral("The converter wrote no output file %1.").arg(output);
    if (!message.isEmpty())
        reason += QLatin1Char('\n') + message;
    return reason;
}

} // namespace vm
