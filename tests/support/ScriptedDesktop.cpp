#include "ScriptedDesktop.h"
#include "platform/ErrorTrap.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QDialog>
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
    shownInFolder.clear();
    pointerHistory.clear();
    unexpected = 0;
}

void ScriptedDesktop::record(const Box& b) {
    boxes << b;
    if (onBox)
        onBox(b);
}

namespace {

// The next scripted answer; with none left the dialog is cancelled (the empty answer) and
// counted in `unexpected`.
template <typename T> T NextAnswer(QQueue<T>& answers, int& unexpected) {
    if (answers.isEmpty()) {
        ++unexpected;
        return T{};
    }
    return answers.dequeue();
}

Box ShownBox(Box::Kind kind, const QString& title, const QString& text) {
    Box b;
    b.kind = kind;
    b.title = title;
    b.text = text;
    return b;
}

} // namespace

void ScriptedDesktop::messageBox(const QString& text, const QString& title, BoxIcon icon,
                                 const QString& details) {
    Box b = ShownBox(Box::Ok, title, text);
    b.icon = icon;
    b.details = details;
    record(b);
}

int ScriptedDesktop::messageBoxWithButtons(const QString& text, const QString& title,
                                           const QStringList& buttons, BoxIcon icon,
                                           const QString& details) {
    Box b = ShownBox(Box::Ok, title, text);
    b.icon = icon;
    b.details = details;
    b.buttons = buttons;
    record(b);
    return buttonAnswers.isEmpty() ? -1 : buttonAnswers.dequeue();
}

bool ScriptedDesktop::askYesNo(const QString& text, const QString& title, Answer preset) {
    Box b = ShownBox(Box::YesNo, title, text);
    b.preset = preset == Answer::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
    record(b);
    return NextAnswer(yesNoAnswers, unexpected);
}

QString ScriptedDesktop::inputBox(const QString& prompt, const QString& title,
                                  const QString& preset) {
    Box b = ShownBox(Box::Input, title, prompt);
    b.preset = preset;
    record(b);
    return NextAnswer(inputAnswers, unexpected);
}

FileDialogResult ScriptedDesktop::openFiles(const QString& title, const QString& filter) {
    Box b = ShownBox(Box::Files, title, {});
    b.filter = filter;
    record(b);
    return NextAnswer(fileAnswers, unexpected);
}

QString ScriptedDesktop::browseFolder(const QString& prompt, const QString& startFolder) {
    Box b = ShownBox(Box::Folder, {}, prompt);
    b.preset = startFolder;
    record(b);
    return NextAnswer(folderAnswers, unexpected);
}

bool ScriptedDesktop::runDialog(QDialog& dialog) {
    record(ShownBox(Box::Dialog, dialog.windowTitle(), {}));
    if (!onDialog) {
        ++unexpected;
        return false;
    }
    return onDialog(dialog);
}

std::optional<QColor> ScriptedDesktop::chooseColour(const QColor& initial, const QString& title) {
    Box b = ShownBox(Box::Colour, title, {});
    b.preset = initial.name();
    record(b);
    return NextAnswer(colourAnswers, unexpected);
}

QString ScriptedDesktop::openFile(const QString& title, const QString& filter,
                                  const QString& startFolder) {
    Box b = ShownBox(Box::OneFile, title, {});
    b.filter = filter;
    b.preset = startFolder;
    record(b);
    return NextAnswer(oneFileAnswers, unexpected);
}

void ScriptedDesktop::shellOpen(const QString& item) {
    opened << item;
}

void ScriptedDesktop::showInFolder(const QStringList& files) {
    shownInFolder << files;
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
    yield();
}

void ScriptedDesktop::idle(int ms) {
    ErrorTrap::Suspend others;
    if (!realTime)
        clock += ms / 1000.0;
    yield();
    if (realTime)
        QThread::msleep(ms);
}

void ScriptedDesktop::yield() {
    if (onYield)
        onYield();
    QCoreApplication::processEvents();
}

} // namespace vm::test
