#pragma once
// The desktop seam: everything that asks or tells the user or touches the desktop.
// The program talks to the user only through this interface; QtDesktop is the real one,
// tests use a scripted one that answers from a queue and records every box.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;

namespace vm {

// The main window's pointer setting.
enum class Pointer { Default = 0, Wait = 11, Custom = 99 };

enum class BoxIcon { None, Exclamation };

// The answer of a question that Enter gives.
enum class Answer { Yes, No };

// What the file-open dialog gave back: the chosen files' paths in the dialog's order, none on
// cancel. overflow is set by a dialog layer that could not hold the whole choice.
struct FileDialogResult {
    QStringList paths;
    bool overflow = false;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // OK box. Texts keep their CR and CR LF exactly as composed; only the real box turns
    // them into line breaks. details is shown behind a "Show Details" button when not empty.
    virtual void messageBox(const QString& text, const QString& title, BoxIcon icon = BoxIcon::None,
                            const QString& details = {}) = 0;
    // OK box with more buttons beside OK (captions in order, access keys marked by "&"). OK is
    // the default: Enter and Escape give it. The index in `buttons` of the button pressed, or
    // -1 for OK.
    virtual int messageBoxWithButtons(const QString& text, const QString& title,
                                      const QStringList& buttons, BoxIcon icon = BoxIcon::None,
                                      const QString& details = {}) = 0;
    // Yes/No question without icon; true for Yes. Enter picks `preset`, Escape No.
    virtual bool askYesNo(const QString& text, const QString& title, Answer preset) = 0;
    // Input box with a preset answer; the empty text on cancel.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& preset) = 0;
    // File-open dialog with several files (filter in Qt's form, patterns separated by blanks).
    virtual FileDialogResult openFiles(const QString& title, const QString& filter) = 0;
    // Folder dialog (directories only) opened at startFolder; the chosen folder as the
    // dialog gave it, or the empty text on cancel.
    virtual QString browseFolder(const QString& prompt, const QString& startFolder) = 0;
    // Runs one of the program's own dialogs modally over the window; true when it was
    // accepted (OK), false when cancelled.
    virtual bool runDialog(QDialog& dialog) = 0;
    // The colour dialog, opened at `initial`; no value on cancel.
    virtual std::optional<QColor> chooseColour(const QColor& initial, const QString& title) = 0;
    // File-open dialog for one existing file (filter as openFiles takes it), opened in
    // startFolder; the chosen file's path, or the empty text on cancel.
    virtual QString openFile(const QString& title, const QString& filter,
                             const QString& startFolder) = 0;
    // Shell open request for a web address or a folder. The item may come wrapped in
    // double quotes, as a command line would carry it.
    virtual void shellOpen(const QString& item) = 0;
    // Asks the file manager to show the files (local paths, all in one folder) selected in
    // their folder; where no file manager takes such a request, the folder is opened as
    // shellOpen opens it.
    virtual void showInFolder(const QStringList& files) = 0;

    // The main window's pointer (0 default, 11 wait, 99 custom).
    virtual Pointer pointer() const = 0;
    virtual void setPointer(Pointer p) = 0;
    // Loads the custom pointer's image from a cursor file; throws vm::Failure when it
    // cannot be loaded.
    virtual void loadCustomPointer(const QString& cursorFile) = 0;

    // Monotonic clock in seconds (not the wall clock: midnight and clock changes do not
    // move it).
    virtual double now() = 0;
    // Uniform random number in [0, 1).
    virtual double random() = 0;
    // Yields to the event loop once: pending events are processed, then it returns.
    virtual void processEvents() = 0;
    // Processes events for up to ms milliseconds without keeping a processor busy.
    virtual void idle(int ms) = 0;
    // Like idle(ms), but returns as soon as done() answers true; done() is asked before the
    // wait and whenever events have been processed.
    virtual void idleUntil(int ms, const std::function<bool()>& done) {
        if (!done())
            idle(ms);
    }
};

} // namespace vm
