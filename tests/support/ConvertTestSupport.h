#pragma once
// Shared pieces of the conversion tests: converter stand-ins (small shell scripts that log
// their arguments and then write the output, fail or wait), a desktop whose turns really
// wait for the converter, and options/bar controls that record what the run did.

#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "convert/ConversionRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace vm::test {

// Writes <folder>/jpeg2swf: it appends its arguments to <folder>/calls.log, finds the path
// after -o in $out, then runs behaviour (sh), then exits 0. "WRITE" as behaviour writes the
// output file.
inline QString WriteConverter(const QString& folder, const QString& behaviour = "WRITE") {
    const QString log = folder + "/calls.log";
    QString body = behaviour;
    body.replace("WRITE", "printf 'SWF' > \"$out\"");
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\036' \"$a\"; done >> '%1'\n"
                       "printf '\\037' >> '%1'\n"
                       "out=; prev=\n"
                       "for a in \"$@\"; do [ \"$prev\" = -o ] && out=$a; prev=$a; done\n"
                       "%2\n"
                       "exit 0\n")
            .arg(log, body);
    const QString path = folder + "/jpeg2swf";
    WriteFile(path, script.toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

// Puts a link to the converter of the build into the folder, in place of a stand-in.
inline void UseRealConverter(const QString& folder) {
    const QString path = folder + "/jpeg2swf";
    QFile::remove(path);
    QFile::link(Jpeg2SwfPath(), path);
}

// The argument vectors the stand-in was started with, in order.
inline QList<QStringList> ConverterCalls(const QString& folder) {
    QFile f(folder + "/calls.log");
    QList<QStringList> calls;
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    const QString all = QString::fromUtf8(f.readAll());
    for (const QString& call : all.split(QChar(0x1f), Qt::SkipEmptyParts)) {
        QStringList args = call.split(QChar(0x1e));
        args.removeLast(); // after the last separator
        calls << args;
    }
    return calls;
}

// Processes events until done() or the time is up, sleeping in the event dispatcher.
inline void WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The scripted desktop whose turns of the tool runner wait for the converter for real
// (up to the turn's length) while the scripted clock moves by the turn's length.
// With releaseAtTurn set, turns before it pass at once, and at that turn releaseFile is
// written and the wait lasts until the converter has ended.
class TurnDesktop : public ScriptedDesktop {
public:
    int turns = 0;
    int releaseAtTurn = 0;
    QString releaseFile;

    void idleUntil(int ms, const std::function<bool()>& done) override {
        ++turns;
        clock += ms / 1000.0;
        if (onYield)
            onYield();
        if (releaseAtTurn > 0 && turns < releaseAtTurn) {
            QCoreApplication::processEvents();
            return;
        }
        if (releaseAtTurn > 0 && turns == releaseAtTurn)
            WriteFile(releaseFile, {});
        WaitUntil(done, releaseAtTurn > 0 ? 30000 : ms);
    }
};

// The options panel and the bar, with everything the run did to the bar.
class FakeControls : public ConversionControls {
public:
    bool option1 = true, option2 = false, option3 = true, option4 = false;
    QString text1 = "1";
    QString text2;
    QString barText = "Progress Bar";
    double barValue = 0;
    QStringList textHistory;
    QList<double> valueHistory;

    bool manyToOne() const override { return option1; }
    bool oneToOne() const override { return option2; }
    bool saveToFolder() const override { return option3; }
    bool saveBesideSource() const override { return option4; }
    QString delayText() const override { return text1; }
    QString outputFolder() const override { return text2; }
    MovieOptions movie;
    MovieOptions movieOptions() const override { return movie; }
    void setProgressText(const QString& t) override {
        barText = t;
        textHistory << t;
    }
    void setProgressValue(double v) override {
        barValue = v;
        valueHistory << v;
    }
    void many() { option1 = true, option2 = false; }
    void one() { option1 = false, option2 = true; }
    void toFolder(const QString& f) { option3 = true, option4 = false, text2 = f; }
    void beside() { option3 = false, option4 = true; }
};

} // namespace vm::test
