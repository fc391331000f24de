#include "JpegCheck.h"

#include "platform/AppInfo.h"
#include "platform/Quoted.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace vm {

namespace {
// A command line stays well below the system's limit on arguments.
constexpr qsizetype BatchCharacters = 128 * 1024;
constexpr qsizetype OutputLimit = 16 * 1024 * 1024;
// The box names this many rows; the details name all of them.
constexpr int NamedInBox = 12;
} // namespace

ConverterCommand CheckCommand(const QString& converter, const QStringList& files) {
    ConverterCommand c;
    c.program = converter;
    c.arguments << QStringLiteral("--check") << QStringLiteral("--") << files;
    c.commandLine = Quoted(converter) + QLatin1String(" --check -- ") +
                    QString::number(files.size()) + QLatin1String(" file(s)");
    return c;
}

QList<CheckFailure> ParseCheckOutput(const QByteArray& output, int fileCount) {
    QList<CheckFailure> failures;
    for (const QByteArray& raw : output.split('\n')) {
        const QString text = QString::fromUtf8(raw).trimmed();
        const std::optional<InputLine> read = ReadInputLine(text);
        if (read && read->count == fileCount && read->index >= 1 && read->index <= fileCount)
            failures.append({read->index, text});
    }
    return failures;
}

CheckOutcome CheckFiles(Desktop& desktop, const QString& converter, const QStringList& files) {
    CheckOutcome outcome;
    if (!QFileInfo::exists(converter)) {
        outcome.error = QStringLiteral("%1: the program was not found.").arg(converter);
        return outcome;
    }
    qsizetype done = 0;
    while (done < files.size()) {
        QStringList batch;
        qsizetype chars = 0;
        while (done + batch.size() < files.size() &&
               (batch.isEmpty() || chars + files[done + batch.size()].size() < BatchCharacters)) {
            chars += files[done + batch.size()].size() + 1;
            batch << files[done + batch.size()];
        }
        const ConverterCommand command = CheckCommand(converter, batch);
        QProcess process;
        process.setProgram(command.program);
        process.setArguments(command.arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        QByteArray out, err;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
            if (out.size() < OutputLimit)
                out += process.readAllStandardOutput();
        });
        QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
            if (err.size() < OutputLimit)
                err += process.readAllStandardError();
        });
        process.start();
        if (!process.waitForStarted(-1)) {
            outcome.error = QStringLiteral("%1: %2").arg(converter, process.errorString());
            return outcome;
        }
        auto ended = [&] { return process.state() == QProcess::NotRunning; };
        while (!ended())
            desktop.idleUntil(100, ended);
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (code != 0 && code != 1) {
            outcome.error = QString::fromUtf8(err + out).trimmed();
            if (outcome.error.isEmpty())
                outcome.error = QStringLiteral("The converter ended with status %1.").arg(code);
            return outcome;
        }
        // The lines may come on either stream.
        const QList<CheckFailure> found = ParseCheckOutput(out + '\n' + err, int(batch.size()));
        if (code == 1 && found.isEmpty()) {
            outcome.error = QString::fromUtf8(err + out).trimmed();
            if (outcome.error.isEmpty())
                outcome.error = QStringLiteral("The converter refused a file but named none.");
            return outcome;
        }
        for (const CheckFailure& f : found)
            outcome.failures.append({int(done) + f.position, f.line});
        done += batch.size();
    }
    outcome.checked = true;
    return outcome;
}

QString RemovedRowsMessage(const QStringList& removed) {
    QString text = removed.size() == 1
                       ? QStringLiteral("This file is not a JPEG image and was removed from the "
                                        "list:")
                       : QStringLiteral("These %1 files are not JPEG images and were removed "
                                        "from the list:")
                             .arg(removed.size());
    text += QLatin1String("\r\n");
    for (int i = 0; i < removed.size() && i < NamedInBox; ++i)
        text += QLatin1String("\r\n") + removed[i];
    if (removed.size() > NamedInBox)
        text += QStringLiteral("\r\n... and %1 more (see the details).")
                    .arg(removed.size() - NamedInBox);
    return text;
}

void RemoveNonJpegRows(FileListModel& list, Desktop& desktop, const QString& converter) {
    if (list.rowCount() == 0)
        return;
    const QStringList files = list.paths();
    BusyHold busy(desktop); // no row is removed or cleared while the check runs
    busy.hold();
    const CheckOutcome outcome = CheckFiles(desktop, converter, files);
    busy.release();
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
    // moved while the check ran are still found.
    QSet<QString> refused;
    QStringList details;
    for (const CheckFailure& f : outcome.failures) {
        refused.insert(files[f.position - 1]);
        details << f.line;
    }
    QStringList removed;
    for (int row = list.rowCount() - 1; row >= 0; --row)
        if (refused.contains(list.pathAt(row))) {
            removed.prepend(list.pathAt(row));
            list.removeAt(row);
        }
    desktop.messageBox(RemovedRowsMessage(removed), ApplicationTitle(), BoxIcon::None,
                       details.join(QLatin1Char('\n')));
}

} // namespace vm
