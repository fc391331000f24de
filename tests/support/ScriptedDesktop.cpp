#include "ScriptedDesktop.h"
#include "platform/ErrorTrap.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace vm::test {

QList<Box> ScriptedDesktop::boxesOfKind(Box::Kind k) const {
    QList<Box> out;
    for (const Box& b : boxes)
        if (b.kind == k)
            out << b;
    return out;
}

QStringList ScriptedDesktop::messages() const {
    QStringList out;
    for (const Box& b : boxes)
        if (b.kind == Box::Ok)
            out << b.text;
    return out;
}

void ScriptedDesktop::clear() {
    boxes.clear();
    opened.clear();
    pointerHistory.clear();
    unexpected = 0;
}

void ScriptedDesktop::record(const Box& b) {
    boxes << b;
    if (onBox)
        onBox(b);
}

void ScriptedDesktop::messageBox(const QString& text, const QString& title, BoxIcon icon,
                                 const QString& details) {
    Box b;
    b.kind = Box::Ok;
    b.text = text;
    b.title = title;
    b.icon = icon;
    b.details = details;
    record(b);
}

bool ScriptedDesktop::askYesNo(const QString& text, const QString& title) {
    Box b;
    b.kind = Box::YesNo;
    b.text = text;
    b.title = title;
    record(b);
    if (yesNoAnswers.isEmpty()) {
        ++unexpected;
        return false;
    }
    return yesNoAnswers.dequeue();
}

QString ScriptedDesktop::inputBox(const QString& prompt, const QString& title,
                                  const QString& preset) {
    Box b;
    b.kind = Box::Input;
    b.text = prompt;
    b.title = title;
    b.preset = preset;
    record(b);
    if (inputAnswers.isEmpty()) {
        ++unexpected;
        return {};
    }
    return inputAnswers.dequeue();
}

FileDialogResult ScriptedDesktop::openFiles(const QString& title, const QString& filter) {
    Box b;
    b.kind = Box::Files;
    b.title = title;
    b.filter = filter;
    record(b);
    if (fileAnswers.isEmpty()) {
        ++unexpected;
        return {};
    }
    return fileAnswers.dequeue();
}

QString ScriptedDesktop::browseFolder(const QString& prompt, const QString& startFolder) {
    Box b;
    b.kind = Box::Folder;
    b.text = prompt;
    b.preset = startFolder;
    record(b);
    if (folderAnswers.isEmpty()) {
        ++unexpected;
        return {};
    }
    return folderAnswers.dequeue();
}

void ScriptedDesktop::shellOpen(const QString& item) {
    opened << item;
}

void ScriptedDesktop::setPointer(Pointer p) {
    pointer_ = p;
    pointerHistory << p;
}

void ScriptedDesktop::loadCustomPointer(const QString& cursorFile) {
    if (cursorLoadFails)
        throw Failure(errors::InvalidPicture);
    loadedCursor = cursorFile;
}

double ScriptedDesktop::now() {
    if (realTime) {
        static QElapsedTimer t;
        if (!t.isValid())
            t.start();
        return double(t.nsecsElapsed()) / 1e9;
    }
    return clock;
}

double ScriptedDesktop::random() {
    return randomValues.isEmpty() ? 0.5 : randomValues.dequeue();
}

void ScriptedDesktop::processEvents() {
    ErrorTrap::Suspend others; // as the real desktop does while events are processed
    clock += secondsPerYield;
    if (onYield)
        onYield();
    QCoreApplication::processEvents();
}

void ScriptedDesktop::idle(int ms) {
    ErrorTrap::Suspend others;
    if (realTime) {
        if (onYield)
            onYield();
        QCoreApplication::processEvents();
        QThread::msleep(ms);
        return;
    }
    clock += ms / 1000.0;
    if (onYield)
        onYield();
    QCoreApplication::processEvents();
}

} // namespace vm::test
