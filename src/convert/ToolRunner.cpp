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

// The programs being waited for, newest last; only the window's thread runs and stops them.
QList<QProcess*>& Running() {
    static QList<QProcess*> running;
    return running;
}

void AppendLimited(QByteArray& to, const QByteArray& more, qsizetype limit) {
    if (to.size() < limit)
        to += more.left(limit - to.size());
}

RunResult StartFailure(StartError error, const QString& why) {
    RunResult result;
    result.startError = error;
    result.errorText = why;
    return result;
}

} // namespace

std::optional<RunResult> StartProblem(const ConverterCommand& command) {
    if (command.isEmpty())
        return StartFailure(StartError::NoCommand, QStringLiteral("There is no command to run."));
    if (!QFileInfo::exists(command.program))
        return StartFailure(StartError::NotFound,
                            QStringLiteral("%1: the program was not found.").arg(command.program));
    return std::nullopt;
}

ToolProcess::ToolProcess(Streams streams, qsizetype limit)
    : process_(std::make_unique<QProcess>()), limit_(limit) {
    process_->setStandardInputFile(QProcess::nullDevice());
    if (streams == Streams::Merged)
        process_->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput,
                     [this] { AppendLimited(output_, process_->readAllStandardOutput(), limit_); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError,
                     [this] { AppendLimited(errors_, process_->readAllStandardError(), limit_); });
    Running().append(process_.get());
}

ToolProcess::~ToolProcess() {
    Running().removeOne(process_.get());
}

bool ToolProcess::start(const ConverterCommand& command) {
    startFailure_ = StartProblem(command);
    if (startFailure_)
        return false;
    process_->setProgram(command.program);
    process_->setArguments(command.arguments);
    process_->start();
    if (process_->waitForStarted(-1))
        return true;
    startFailure_ =
        StartFailure(StartError::CannotRun,
                     QStringLiteral("%1: %2").arg(command.program, process_->errorString()));
    return false;
}

bool ToolProcess::ended() const {
    return process_->state() == QProcess::NotRunning;
}

void ToolProcess::kill() {
    process_->kill();
    process_->waitForFinished(-1);
}

RunResult ToolProcess::result() {
    if (startFailure_)
        return *startFailure_;
    AppendLimited(output_, process_->readAllStandardOutput(), limit_);
    if (process_->processChannelMode() != QProcess::MergedChannels)
        AppendLimited(errors_, process_->readAllStandardError(), limit_);
    RunResult result;
    result.output = output_;
    result.errorText = QString::fromLocal8Bit(errors_);
    if (process_->exitStatus() == QProcess::CrashExit) {
        // Qt gives the signal's number as the exit code of a program a signal ended.
        result.signal = process_->exitCode() > 0 ? process_->exitCode() : 0;
        result.exitCode = 128 + result.signal;
    } else {
        result.exitCode = process_->exitCode();
    }
    return result;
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
    ToolProcess tool(ToolProcess::Streams::Separate, ErrorTextLimit);
    if (!tool.start(command))
        return tool.result();

    const int rows = rowCount < 1 ? 1 : rowCount;
    const double share = 100.0 / rows;
    const double step = RoundHalfEven(share / 10);
    const double limit = RoundHalfEven(share + startValue - step);
    auto ended = [&] { return tool.ended(); };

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

    if (bar)
        bar->setProgressText(caption.isEmpty() ? QString::fromLatin1(IdleProgressText) : caption);
    return tool.result();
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
