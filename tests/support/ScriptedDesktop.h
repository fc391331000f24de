#pragma once
// A desktop for tests: dialogs are answered from queues, every box is recorded, the clock
// is a counter that idle() advances, random numbers come from a queue.

#include "platform/Desktop.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

namespace vm::test {

struct Box {
    enum Kind { Ok, YesNo, Input, Files, Folder, Dialog, Colour, OneFile };
    Kind kind = Ok;
    QString title;
    QString text; // prompt for input boxes and folder dialogs
    BoxIcon icon = BoxIcon::None;
    QString details;     // detailed text of OK boxes
    QString preset;      // preset answer of input boxes and questions, start folder of folder and
                         // one-file dialogs, the first colour of colour dialogs (#rrggbb)
    QString filter;      // filter of file dialogs
    QStringList buttons; // the buttons an OK box offers beside OK
};

class ScriptedDesktop : public Desktop {
public:
    // Answers, taken in order. An unexpected dialog counts in unexpected() and is cancelled.
    QQueue<bool> yesNoAnswers;
    QQueue<QString> inputAnswers;
    QQueue<FileDialogResult> fileAnswers;
    QQueue<QString> folderAnswers;
    QQueue<double> randomValues; // when empty, random() gives 0.5
    QQueue<std::optional<QColor>> colourAnswers;
    QQueue<QString> oneFileAnswers;
    // Plays the user of a dialog of the program's own (the dialog is not shown yet); its
    // answer is runDialog's. Without it, a dialog counts as unexpected and is cancelled.
    std::function<bool(QDialog&)> onDialog;
    // Which button of an OK box with more buttons is pressed (an index in its buttons, -1 for
    // OK); when empty, OK, as Enter gives it.
    QQueue<int> buttonAnswers;

    // Everything shown, in order.
    QList<Box> boxes;
    QStringList opened;               // items handed to shellOpen
    QList<QStringList> shownInFolder; // files handed to showInFolder, one list a request
    QList<Pointer> pointerHistory;
    int unexpected = 0;

    // Called at every yield (processEvents and idle) before real events are processed.
    std::function<void()> onYield;
    // Called when a box is shown, after it is recorded.
    std::function<void(const Box&)> onBox;
    // Seconds that one processEvents() adds to the clock (idle(ms) adds ms).
    double secondsPerYield = 0;
    // Use the real monotonic clock and really wait in idle().
    bool realTime = false;
    // When set, loadCustomPointer fails.
    bool cursorLoadFails = false;
    QString loadedCursor;

    QList<Box> boxesOfKind(Box::Kind k) const;
    // Texts of every OK box.
    QStringList messages() const;
    void clear();

    void messageBox(const QString& text, const QString& title, BoxIcon icon = BoxIcon::None,
                    const QString& details = {}) override;
    bool askYesNo(const QString& text, const QString& title, Answer preset) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& preset) override;
    FileDialogResult openFiles(const QString& title, const QString& filter) override;
    QString browseFolder(const QString& prompt, const QString& startFolder) override;
    bool runDialog(QDialog& dialog) override;
    std::optional<QColor> chooseColour(const QColor& initial, const QString& title) override;
    QString openFile(const QString& title, const QString& filter,
                     const QString& startFolder) override;
    int messageBoxWithButtons(const QString& text, const QString& title, const QStringList& buttons,
                              BoxIcon icon = BoxIcon::None, const QString& details = {}) override;
    void shellOpen(const QString& item) override;
    void showInFolder(const QStringList& files) override;

    Pointer pointer() const override { return pointer_; }
    void setPointer(Pointer p) override;
    void loadCustomPointer(const QString& cursorFile) override;

    double now() override;
    double random() override;
    void processEvents() override;
    void idle(int ms) override;

    double clock = 1000.0; // the scripted clock, in seconds

private:
    void record(const Box& b);
    // Runs onYield, then the pending events.
    void yield();
    Pointer pointer_ = Pointer::Default;
};

} // namespace vm::test
