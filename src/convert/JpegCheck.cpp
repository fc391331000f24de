#include "JpegCheck.h"
#include "filelist/BusyHold.h"

#include "platform/AppInfo.h"
#include "platform/Quoted.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace vm {

namespace {
// A command line stays well below the system's limit on arguments.
constexpr qsizetype BatchCharacters = 128 * 1024;
// Each process gets about this many batches, so that the last ones end together and the bar
// moves every few files; a batch never holds more than MaxBatchFiles.
constexpr qsizetype BatchesPerWorker = 8;
constexpr qsizetype MaxBatchFiles = 32;
constexpr qsizetype OutputLimit = 16 * 1024 * 1024;
// The box names this many rows; the details name all of them.
constexpr int NamedInBox = 12;

// One converter process and the batch it checks. The lines may come on either stream.
struct CheckJob {
    CheckBatch batch;
    ToolProcess tool{ToolProcess::Streams::Merged, OutputLimit};
};

// How a check process that did not give its verdict ended, in plain words.
QString EndedWithoutVerdict(const RunResult& run) {
    const QString said = QString::fromLocal8Bit(run.output).trimmed();
    if (!said.isEmpty())
        return said;
    if (run.signal > 0)
        return QStringLiteral("The converter was killed by %1.").arg(SignalText(run.signal));
    if (run.exitCode == 1)
        return QStringLiteral("The converter refused a file but named none.");
    return QStringLiteral("The converter ended with exit code %1.").arg(run.exitCode);
}
} // namespace

ConverterCommand CheckCommand(const QString& converter, const QStringList& files) {
    ConverterCommand c;
    c.program = converter;
    c.arguments << QStringLiteral("--check") << QStringLiteral("--") << files;
    c.commandLine = Quoted(converter) + QLatin1String(" --check -- ") +
                    QString::number(files.size()) + QLatin1String(" file(s)");
    return c;
}

QList<CheckFailure> ParseCheckOutput(const QByteArray& output, const QStringList& files) {
    QList<CheckFailure> failures;
    QSet<int> seen;
    for (QByteArray raw : output.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const std::optional<InputLine> read =
            ReadInputLine(QString::fromLocal8Bit(raw), files.size());
        if (!read || seen.contains(read->index))
            continue;
        seen.insert(read->index);
        failures.append({read->index, InputReason(*read, files[read->index])});
    }
    return failures;
}

QList<CheckBatch> CheckBatches(const QStringList& files, int workers) {
    const qsizetype n = files.size();
    const qsizetype perWorker = BatchesPerWorker * std::max(workers, 1);
    const qsizetype size = std::clamp<qsizetype>((n + perWorker - 1) / perWorker, 1, MaxBatchFiles);
    QList<CheckBatch> batches;
    qsizetype chars = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype length = files[i].size() + 1;
        if (batches.isEmpty() || batches.last().count >= size || chars + length > BatchCharacters) {
            batches.append({i, 0});
            chars = 0;
        }
        ++batches.last().count;
        chars += length;
    }
    return batches;
}

QString CheckingText(qsizetype done, qsizetype total) {
    return QStringLiteral("Checking: %1 of %2 files").arg(done).arg(total);
}

CheckOutcome CheckFiles(Desktop& desktop, const QString& converter, const QStringList& files,
                        ProgressBarControl* bar, int workers) {
    CheckOutcome outcome;
    if (const std::optional<RunResult> problem = StartProblem(CheckCommand(converter, {}))) {
        outcome.error = problem->errorText;
        return outcome;
    }
    if (workers <= 0)
        workers = std::max(QThread::idealThreadCount(), 1);
    const QList<CheckBatch> batches = CheckBatches(files, workers);
    qsizetype next = 0;
    qsizetype checked = 0;
    std::vector<std::unique_ptr<CheckJob>> running;
    auto show = [&] {
        if (!bar)
            return;
        bar->setProgressValue(files.isEmpty() ? 100.0 : 100.0 * double(checked) / files.size());
        bar->setProgressText(CheckingText(checked, files.size()));
    };
    auto start = [&](const CheckBatch& batch) {
        auto job = std::make_unique<CheckJob>();
        job->batch = batch;
        if (!job->tool.start(CheckCommand(converter, files.mid(batch.first, batch.count)))) {
            outcome.error = job->tool.result().errorText;
            return false;
        }
        running.push_back(std::move(job));
        return true;
    };
    auto stopAll = [&] {
        for (auto& job : running)
            job->tool.kill();
        running.clear();
    };
    auto anyEnded = [&] {
        return std::any_of(running.begin(), running.end(),
                           [](const auto& job) { return job->tool.ended(); });
    };

    show();
    while (next < batches.size() || !running.empty()) {
        while (qsizetype(running.size()) < workers && next < batches.size())
            if (!start(batches[next++])) {
                stopAll();
                return outcome;
            }
        desktop.idleUntil(TurnMilliseconds, anyEnded);
        for (auto it = running.begin(); it != running.end();) {
            CheckJob& job = **it;
            if (!job.tool.ended()) {
                ++it;
                continue;
            }
            const RunResult run = job.tool.result();
            const QStringList checkedFiles = files.mid(job.batch.first, job.batch.count);
            const QList<CheckFailure> found = ParseCheckOutput(run.output, checkedFiles);
            // 0: every file passed; 1: the refused ones are named, one line each. A program a
            // signal ended gives 128 and more.
            if ((run.exitCode != 0 && run.exitCode != 1) ||
                (run.exitCode == 1 && found.isEmpty())) {
                outcome.error = EndedWithoutVerdict(run);
                running.erase(it);
                stopAll();
                return outcome;
            }
            for (const CheckFailure& f : found)
                outcome.failures.append({int(job.batch.first) + f.position, f.reason});
            checked += job.batch.count;
            it = running.erase(it);
            show();
        }
    }
    std::sort(outcome.failures.begin(), outcome.failures.end(),
              [](const CheckFailure& a, const CheckFailure& b) { return a.position < b.position; });
    outcome.checked = true;
    return outcome;
}

bool IsDamagedJpegReason(const QString& reason) {
    // The converter names the JPEG data whenever the file starts out as a JPEG image.
    return reason.contains(QLatin1String("JPEG")) &&
           !reason.startsWith(QLatin1String("not a JPEG"));
}

namespace {

// The box's text after a check that removed rows. damaged: some of the removed files are
// damaged JPEG images.
QString RemovedRowsMessage(const QStringList& removed, bool damaged = false) {
    QString text;
    if (removed.size() == 1)
        text = damaged ? QStringLiteral("This file is a damaged JPEG image and was removed from "
                                        "the list:")
                       : QStringLiteral("This file is not a JPEG image and was removed from the "
                                        "list:");
    else
        text = (damaged ? QStringLiteral("These %1 files are not JPEG images or damaged and were "
                                         "removed from the list:")
                        : QStringLiteral("These %1 files are not JPEG images and were removed "
                                         "from the list:"))
                   .arg(removed.size());
    text += QLatin1String("\r\n");
    for (int i = 0; i < removed.size() && i < NamedInBox; ++i)
        text += QLatin1String("\r\n") + removed[i];
    if (removed.size() > NamedInBox)
        text += QStringLiteral("\r\n... and %1 more (see the details).")
                    .arg(removed.size() - NamedInBox);
    return text;
}

} // namespace

void RemoveNonJpegRows(FileListModel& list, Desktop& desktop, BusyState& busy,
                       const QString& converter, ProgressBarControl* bar) {
    if (list.rowCount() == 0)
        return;
    const QStringList files = list.paths();
    BusyHold check(busy); // no row is removed or cleared while the check runs
    check.hold();
    const CheckOutcome outcome = CheckFiles(desktop, converter, files, bar);
    if (bar) {
        bar->setProgressValue(0);
        bar->setProgressText(QString::fromLatin1(IdleProgressText));
    }
    check.release();
    if (!outcome.checked) {
        desktop.messageBox(QStringLiteral("The files could not be checked."), ApplicationTitle(),
                           BoxIcon::Exclamation, outcome.error);
        return;
    }
    if (outcome.failures.isEmpty()) {
        desktop.messageBox(QString::fromLatin1(AllJpegMessage), ApplicationTitle());
        return;
    }
    // Rows go by their text: the same file listed twice is refused twice, and rows that
    // moved while the check ran are still found. Each file is told once.
    QHash<QString, QString> reasons;
    QStringList details;
    for (const CheckFailure& f : outcome.failures) {
        const QString& path = files[f.position];
        if (reasons.contains(path))
            continue;
        reasons.insert(path, f.reason);
        details << path + QLatin1String(": ") + f.reason;
    }
    QStringList removed;
    bool damaged = false;
    for (int row = list.rowCount() - 1; row >= 0; --row) {
        const auto reason = reasons.constFind(list.pathAt(row));
        if (reason == reasons.constEnd())
            continue;
        damaged = damaged || IsDamagedJpegReason(*reason);
        removed.prepend(list.pathAt(row));
        list.removeAt(row);
    }
    desktop.messageBox(RemovedRowsMessage(removed, damaged), ApplicationTitle(), BoxIcon::None,
                       details.join(QLatin1Char('\n')));
}

} // namespace vm
