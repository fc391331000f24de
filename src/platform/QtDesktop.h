#pragma once
// The real desktop: Qt's boxes and dialogs, QDesktopServices, the window's cursor.

#include "Desktop.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

namespace vm {

class QtDesktop : public Desktop {
public:
    QtDesktop();

    // The main window: owner of every box, and the window whose pointer is set.
    void setWindow(QWidget* window) { window_ = window; }
    QWidget* window() const { return window_; }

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
    // Through the file manager's D-Bus service (org.freedesktop.FileManager1 ShowItems) on the
    // session bus, without waiting for it; with no bus, or when no file manager answers in
    // time, the first file's folder is opened by shellOpen.
    void showInFolder(const QStringList& files) override;

    Pointer pointer() const override { return pointer_; }
    void setPointer(Pointer p) override;
    void loadCustomPointer(const QString& cursorFile) override;

    double now() override;
    double random() override;
    void processEvents() override;
    void idle(int ms) override;
    void idleUntil(int ms, const std::function<bool()>& done) override;

    // Sets up the file-open dialog: title, filter, several existing files. Letters in the
    // filter's patterns match without regard to case (IMG_0001.JPG passes "*.jpg"), in the
    // dialog's own view as in a native one.
    static void setUpOpenFilesDialog(QFileDialog& dialog, const QString& title,
                                     const QString& filter);
    // The chosen paths from the files the dialog gives back: one file's path as it came; of
    // several, each file's full path in its own folder.
    static QStringList chosenPaths(const QStringList& files);
    // "*.jpg" -> "*.[jJ][pP][gG]".
    static QString caseFoldedPattern(const QString& pattern);

    // A box's text as Qt shows it: each CR LF or lone CR becomes a line break.
    static QString displayText(const QString& text);
    // What a shell open request opens: a web or mail address as it stands, anything else as
    // a local file or folder. Surrounding double quotes are dropped.
    static QUrl shellTarget(const QString& item);
    // The addresses the file manager is handed: each file's absolute path as a file:// URI,
    // fully percent-encoded (blanks, "#", "%", non-Latin letters as UTF-8).
    static QStringList fileManagerUris(const QStringList& files);
    // How long a file manager may take to answer (it may first have to be started).
    static constexpr int FileManagerWaitMs = 10000;
    // The hot spot of a cursor file's first image; a point near the top left for files
    // that keep none.
    static QPoint cursorHotSpot(const QString& cursorFile, const QSize& size);
    // The custom pointer loaded from the cursor file, if any.
    const std::optional<QCursor>& customPointer() const { return custom_; }

private:
    // While the wait pointer shows, the controls with a pointer of their own (text boxes,
    // the list) show it too; they get theirs back afterwards.
    void coverControls(bool wait);

    QPointer<QWidget> window_;
    std::shared_ptr<QObject> waitCover_;
    // Owner of the file manager's pending answers: with the desktop gone, none is acted on.
    std::unique_ptr<QObject> fileManagerCalls_ = std::make_unique<QObject>();
    Pointer pointer_ = Pointer::Default;
    std::optional<QCursor> custom_;
    QElapsedTimer clock_;
};

} // namespace vm
