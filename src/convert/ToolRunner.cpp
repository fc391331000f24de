#include "ToolRunner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstring>

namespace vm {

namespace {
// Enough of the converter's standard error for a message box's details: a line for each of
// thousands of inputs left out.
constexpr qsizetype ErrorTextLimit = 8 * 1024 * 1024;

void AppendLimited(QByteArray& to, const QByteArray& more) {
    if (to.size() < ErrorTextLimit)
        to += more.left(ErrorTextLimit - to.size());
}

// The programs being waited for, newest last; only the window's thread runs and stops them.
QList<QProcess*>& Running() {
    static QList<QProcess*> running;
    return running;
}

} // namespace

RunningTool::RunningTool(QProcess& process) : process_(process) {
    Running().append(&process_);
}

RunningTool::~RunningTool() {
    Running().removeOne(&process_);
}

void StopRunningTools(int graceMilliseconds) {
    const QList<QProcess*> running = Running();
    for (QProcess* p : running)
        if (p->state() != QProcess::NotRunning)
            p->terminate();
    const QDeadlineTimer grace(std::max(graceMilliseconds, 0));
    for (QProcess* p : running)
        if (p->state() != QProcess::NotRunning)
            p->waitForFinished(int(std::max<qint64>(grace.remainingTime(), 1)));
    for (QProcess* p : running)
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(2000);
        }
}

double RoundHalfEven(double value) {
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(mode);
    return r;
}

RunResult RunAndWait(Desktop& desktop, const ConverterCommand& command, ProgressBarControl* bar,
                     const QString& caption, int startValue, int rowCount) {
    auto startFailure = [](int number, const QString& why) {
        RunResult result;
        result.startError = number;
        result.errorText = why;
        return result;
    };
    if (command.isEmpty())
        return startFailure(StartErrorNoCommand, QStringLiteral("There is no command to run."));
    if (!QFileInfo::exists(command.program))
        return startFailure(StartErrorNotFound,
                            QStringLiteral("%1: the program was not found.").arg(command.program));

    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errors;
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { AppendLimited(errors, process.readAllStandardError()); });
    process.start();
    if (!process.waitForStarted(-1))
        return startFailure(StartErrorCannotRun,
                            QStringLiteral("%1: %2").arg(command.program, process.errorString()));

    const RunningTool entry(process);

    const int rows = rowCount < 1 ? 1 : rowCount;
    const double share = 100.0 / rows;
    const double step = RoundHalfEven(share / 10);
    const double limit = RoundHalfEven(share + startValue - step);
    auto ended = [&] { return process.state() == QProcess::NotRunning; };

    int turn = 0;
    while (!ended()) {
        desktop.processEvents();
        // The turn lasts its full length unless the program ends first.
        desktop.idleUntil(TurnMilliseconds, ended);
        if (ended())
            break;
        if (bar) {
            desktop.processEvents();
            ++turn;
            if (turn >= 50) {
                desktop.processEvents();
                const int waited = turn - 50;
                QString text = caption;
                if (!caption.isEmpty())
                    text += QLatin1String(", ");
                bar->setProgressText(text + QLatin1String("Please wait.. ") +
                                     QString::number(waited));
                if (waited % 150 == 0) {
                    const double value = double(waited / 150) * step + startValue;
                    bar->setProgressValue(value >= limit ? limit : value);
                }
                desktop.processEvents();
            }
            desktop.processEvents();
        }
        desktop.processEvents();
    }

    AppendLimited(errors, process.readAllStandardError());
    if (bar)
        bar->setProgressText(caption.isEmpty() ? QString::fromLatin1(IdleProgressText) : caption);

    RunResult result;
    result.errorText = QString::fromLocal8Bit(errors);
    if (process.exitStatus() == QProcess::CrashExit) {
        // Qt gives the signal's number as the exit code of a program a signal ended.
        result.signal = process.exitCode() > 0 ? process.exitCode() : 0;
        result.exitCode = 128 + result.signal;
    } else {
        result.exitCode = process.exitCode();
    }
    return result;
}

QString SignalText(int signal) {
    const char* name = signal > 0 ? sigabbrev_np(signal) : nullptr;
    if (!name)
        return QStringLiteral("signal %1").arg(signal);
    return QStringLiteral("signal %1 (SIG%2)").arg(signal).arg(QLatin1String(name));
}

void WaitSeconds(Desktop& desktop, double seconds) {
    const double start = desktop.now();
    for (;;) {
        const double left = seconds - (desktop.now() - start);
        if (left <= 0)
            return;
        desktop.idle(int(std::ceil(left * 1000)));
    }
}

} // namespace vm
