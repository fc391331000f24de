#include "ResultTexts.h"

namespace vm {

namespace {

// The text with the note on a large movie and the note on `some` of `all` files (the
// sentence's %1 and %2, when there are some), each after an empty line.
QString WithNotes(QString text, qint64 movieBytes, int some, int all, const QString& sentence) {
    if (const QString note = LargeMovieNote(movieBytes); !note.isEmpty())
        text += QStringLiteral("\r\r") + note;
    if (some > 0)
        text += QStringLiteral("\r\r") + sentence.arg(some).arg(all);
    return text;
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
    return WithNotes(QStringLiteral("Done.\r\rSWF file created: ") + done.movie, done.movieBytes,
                     done.leftOut, done.inputs,
                     QStringLiteral("%1 of %2 files were left out; see the details."));
}

QString OneToOneDoneText(const OneToOneDone& done) {
    QString text;
    if (done.where == MovieFolder::Chosen)
        text = QStringLiteral("Done.\r\rOutput SWF files are located in ") + done.folder;
    else if (done.where == MovieFolder::BesideSource)
        text = QStringLiteral("Done.\r\rOutput SWF files are located in folder of original files");
    else
        return {};
    return WithNotes(text, done.largestBytes, done.failed, done.rows,
                     QStringLiteral("%1 of %2 files could not be converted; see the details."));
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

QString FailureNote(const QString& subject, const RunResult& run, const QString& errorText,
                    const QString& output) {
    return subject + QLatin1Char('\n') + FailureReason(run, errorText, output);
}

void FileNotes::add(const QString& path, const QString& note) {
    if (notes_.size() < MaxListedFiles)
        notes_ << path + QLatin1Char('\n') + note;
    ++count_;
}

QString FileNotes::text() const {
    if (count_ == 0)
        return {};
    QString t = heading_ + QStringLiteral("\n\n") + notes_.join(QStringLiteral("\n\n"));
    if (count_ > notes_.size())
        t += QStringLiteral("\n\n... and %1 more files.").arg(count_ - notes_.size());
    return t;
}

QString JoinNonEmpty(const QStringList& parts, const QString& separator) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(separator);
}

QString JoinDetails(const QStringList& parts) {
    return JoinNonEmpty(parts, QStringLiteral("\n\n"));
}

} // namespace vm
