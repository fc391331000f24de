#include "QtDesktop.h"
#include "ErrorTrap.h"
#include "Failure.h"

#include <QApplication>
#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImageReader>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vm {

namespace {
// Once a box or dialog of ours has closed, the main window takes the activation back. A
// window manager does that by itself; without one the activation goes nowhere, the window
// takes no keys, and a control that loses the focus afterwards is never told.
class ActivationBack {
public:
    explicit ActivationBack(QWidget* window) : window_(window) {}
    ~ActivationBack() {
        if (window_ && window_->isVisible())
            window_->activateWindow();
    }

private:
    QPointer<QWidget> window_;
};

// A message box the user can resize, whose details (behind "Show Details...") show ten lines of
// eighty characters without scrolling. Qt's box fixes its size whenever it lays itself out;
// each time, the box lets go again: no smaller than Qt made it, as large as the user likes.
class ReadableBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void setDetails(const QString& details) {
        setDetailedText(details);
        auto* text = findChild<QTextEdit*>();
        if (!text)
            return;
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        text->setFont(fixed);
        const QFontMetrics fm(fixed);
        const int edges =
            2 * text->frameWidth() + 2 * int(std::ceil(text->document()->documentMargin()));
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
        text->setMinimumSize(fm.horizontalAdvance(QString(DetailColumns, QLatin1Char('M'))) +
                                 edges + bar + 2,
                             fm.lineSpacing() * DetailLines + edges + 2);
        text->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    static constexpr int DetailLines = 10;
    static constexpr int DetailColumns = 80;

protected:
    bool event(QEvent* e) override {
        const bool done = QMessageBox::event(e);
        letGo();
        return done;
    }
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        letGo();
    }

private:
    void letGo() {
        if (letting_ || minimumSize() != maximumSize() || !isVisible())
            return;
        letting_ = true;
        // Never smaller than what the box holds needs, nor larger than the screen.
        QSize least = size();
        if (layout())
            least = least.expandedTo(layout()->totalMinimumSize());
        if (const QScreen* s = screen())
            least = least.boundedTo(s->availableGeometry().size());
        setMinimumSize(least);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (size() != size().expandedTo(least))
            resize(size().expandedTo(least));
        setSizeGripEnabled(true);
        letting_ = false;
    }
    bool letting_ = false;
};

// The file and folder dialogs open large enough to show whole names, sizes, types and dates,
// and each one opens again at the size and with the columns the user last gave it.
struct DialogShape {
    QSize size;
    QByteArray columns;
};

class SizedDialog {
public:
    SizedDialog(QFileDialog& dialog, DialogShape& shape) : dialog_(dialog), shape_(shape) {
        dialog.setViewMode(QFileDialog::Detail);
        details_ = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (shape.size.isValid()) {
            dialog.resize(shape.size);
            if (details_ && !shape.columns.isEmpty())
                details_->header()->restoreState(shape.columns);
            return;
        }
        const QFontMetrics fm(dialog.font());
        QSize want(fm.averageCharWidth() * 130, fm.lineSpacing() * 32);
        if (const QScreen* s = dialog.screen())
            want = want.boundedTo(s->availableGeometry().size() * 9 / 10);
        dialog.resize(want.expandedTo(dialog.minimumSizeHint()));
        // Whenever a folder has been read, its columns grow to what they show; the names take
        // at most what the other columns leave of the list. No column becomes narrower.
        auto* model = dialog.findChild<QFileSystemModel*>();
        if (!details_ || !model)
            return;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, details_, [view = details_] {
            const int columns = view->header()->count();
            int others = 0;
            for (int c = 1; c < columns; ++c) {
                const int before = view->columnWidth(c);
                view->resizeColumnToContents(c);
                view->setColumnWidth(c, std::max(before, view->columnWidth(c)));
                if (!view->isColumnHidden(c))
                    others += view->columnWidth(c);
            }
            const int before = view->columnWidth(0);
            view->resizeColumnToContents(0);
            const int room = view->viewport()->width() - others;
            view->setColumnWidth(0, std::max(before, std::min(view->columnWidth(0), room)));
        });
    }
    ~SizedDialog() {
        shape_.size = dialog_.size();
        if (details_)
            shape_.columns = details_->header()->saveState();
    }

private:
    QFileDialog& dialog_;
    DialogShape& shape_;
    QTreeView* details_ = nullptr;
};

DialogShape& OpenFilesShape() {
    static DialogShape shape;
    return shape;
}
DialogShape& BrowseFolderShape() {
    static DialogShape shape;
    return shape;
}
// Shows the wait pointer over every control of a window that has a pointer of its own,
// also one that sets its pointer while the wait lasts, and gives each its own back at the
// end (the last one it set).
class WaitCover : public QObject {
public:
    explicit WaitCover(QWidget* window) : window_(window) {
        for (QWidget* w : window->findChildren<QWidget*>())
            cover(w);
        qApp->installEventFilter(this);
    }
    ~WaitCover() override {
        if (qApp)
            qApp->removeEventFilter(this);
        for (const auto& [w, own] : own_)
            if (w)
                w->setCursor(own);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::CursorChange && o->isWidgetType())
            cover(static_cast<QWidget*>(o));
        return false;
    }

private:
    void cover(QWidget* w) {
        if (w == window_ || w->window() != window_)
            return;
        const bool own = w->testAttribute(Qt::WA_SetCursor);
        if (own && w->cursor().shape() == Qt::WaitCursor)
            return; // ours
        // A control that gives up its own pointer shows the window's, now and afterwards.
        std::erase_if(own_, [w](const auto& o) { return o.first == w; });
        if (!own)
            return;
        own_.push_back({QPointer<QWidget>(w), w->cursor()});
        w->setCursor(Qt::WaitCursor);
    }

    QPointer<QWidget> window_;
    std::vector<std::pair<QPointer<QWidget>, QCursor>> own_;
};

} // namespace

QtDesktop::QtDesktop() {
    clock_.start();
}

QString QtDesktop::displayText(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void QtDesktop::messageBox(const QString& text, const QString& title, BoxIcon icon,
                           const QString& details) {
    messageBoxWithButtons(text, title, {}, icon, details);
}

int QtDesktop::messageBoxWithButtons(const QString& text, const QString& title,
                                     const QStringList& buttons, BoxIcon icon,
                                     const QString& details) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    ReadableBox box(icon == BoxIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                    title, displayText(text), QMessageBox::Ok, window_);
    box.setTextFormat(Qt::PlainText); // a path may hold "<b>" or "&amp;"
    QList<QPushButton*> extra;
    for (const QString& caption : buttons)
        extra << box.addButton(caption, QMessageBox::ActionRole);
    if (!details.isEmpty())
        box.setDetails(details);
    if (!extra.isEmpty()) {
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();
    return int(extra.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

bool QtDesktop::askYesNo(const QString& text, const QString& title, Answer preset) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    ReadableBox box(QMessageBox::NoIcon, title, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preset == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtDesktop::inputBox(const QString& prompt, const QString& title, const QString& preset) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    bool ok = false;
    const QString answer =
        QInputDialog::getText(window_, title, displayText(prompt), QLineEdit::Normal, preset, &ok);
    return ok ? answer : QString();
}

namespace {
// The patterns of a filter entry: the text between its last parentheses, split at blanks.
QStringList FilterPatterns(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    const QString inner =
        open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    return inner.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

QStringList CaseFolded(const QStringList& patterns) {
    QStringList out;
    for (const QString& p : patterns)
        out << QtDesktop::caseFoldedPattern(p);
    return out;
}
} // namespace

QString QtDesktop::caseFoldedPattern(const QString& pattern) {
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            out += c;
        else
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
    return out;
}

void QtDesktop::setUpOpenFilesDialog(QFileDialog& dialog, const QString& title,
                                     const QString& filter) {
    dialog.setWindowTitle(title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(filter);
    // Qt's own dialog (its file model) matches patterns without regard to case; a native
    // one is handed the patterns spelled out in both cases.
    if (dialog.findChild<QFileSystemModel*>())
        return;
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString description = open >= 0 ? filter.left(open) : QString();
    dialog.setNameFilter(description + QLatin1Char('(') +
                         CaseFolded(FilterPatterns(filter)).join(QLatin1Char(' ')) +
                         QLatin1Char(')'));
}

FileDialogResult QtDesktop::openFiles(const QString& title, const QString& filter) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    QFileDialog dialog(window_);
    setUpOpenFilesDialog(dialog, title, filter);
    SizedDialog sized(dialog, OpenFilesShape());
    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    result.paths = chosenPaths(dialog.selectedFiles());
    return result;
}

namespace {
// The owner of a dialog opened now: the dialog of ours that is open, else the window.
QWidget* DialogOwner(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : window;
}
} // namespace

bool QtDesktop::runDialog(QDialog& dialog) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QColor> QtDesktop::chooseColour(const QColor& initial, const QString& title) {
    ErrorTrap::Suspend others;
    QWidget* owner = DialogOwner(window_);
    ActivationBack back(owner);
    QColorDialog dialog(initial, owner);
    dialog.setWindowTitle(title);
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid())
        return std::nullopt;
    return dialog.selectedColor();
}

QString QtDesktop::openFile(const QString& title, const QString& filter,
                            const QString& startFolder) {
    ErrorTrap::Suspend others;
    QWidget* owner = DialogOwner(window_);
    ActivationBack back(owner);
    QFileDialog dialog(owner);
    setUpOpenFilesDialog(dialog, title, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

QStringList QtDesktop::chosenPaths(const QStringList& files) {
    if (files.size() == 1)
        return {QDir::toNativeSeparators(files.first())};
    // A file chosen in another folder than the first (a typed path, a recent place) keeps
    // its own folder.
    QStringList paths;
    for (const QString& f : files)
        paths << QDir::toNativeSeparators(QFileInfo(f).absoluteFilePath());
    return paths;
}

QString QtDesktop::browseFolder(const QString& prompt, const QString& startFolder) {
    ErrorTrap::Suspend others; // handlers that run while the dialog is open
    ActivationBack back(window_);
    QFileDialog dialog(window_, prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(QDir::cleanPath(QDir::fromNativeSeparators(startFolder)));
    if (!startFolder.isEmpty() && start.isDir()) {
        // Opened in the folder's parent with the folder selected, so choosing at once
        // returns the start folder itself.
        if (start.isRoot()) {
            dialog.setDirectory(start.absoluteFilePath());
        } else {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
    } else {
        // No start folder, or one that is gone: the usual place, without a word.
        dialog.setDirectory(QDir::homePath());
    }
    SizedDialog sized(dialog, BrowseFolderShape());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    return QDir::toNativeSeparators(chosen.first());
}

QUrl QtDesktop::shellTarget(const QString& item) {
    QString target = item;
    if (target.size() >= 2 && target.startsWith(QLatin1Char('"')) &&
        target.endsWith(QLatin1Char('"')))
        target = target.mid(1, target.size() - 2);
    // A web address or a mail address; anything else is a file or folder of this machine.
    const QUrl url(target, QUrl::StrictMode);
    if (!target.startsWith(QLatin1Char('/')) && url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(target);
}

void QtDesktop::shellOpen(const QString& item) {
    QDesktopServices::openUrl(shellTarget(item));
}

QStringList QtDesktop::fileManagerUris(const QStringList& files) {
    QStringList uris;
    for (const QString& f : files)
        uris << QUrl::fromLocalFile(QFileInfo(f).absoluteFilePath()).toString(QUrl::FullyEncoded);
    return uris;
}

void QtDesktop::showInFolder(const QStringList& files) {
    if (files.isEmpty())
        return;
    const QString folder = QFileInfo(files.first()).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        shellOpen(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << fileManagerUris(files) << QString(); // no startup notification id
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call, FileManagerWaitMs),
                                               fileManagerCalls_.get());
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, fileManagerCalls_.get(),
                     [this, answer, folder] {
                         answer->deleteLater();
                         if (answer->isError())
                             shellOpen(folder);
                     });
}

void QtDesktop::setPointer(Pointer p) {
    pointer_ = p;
    if (!window_)
        return;
    coverControls(p == Pointer::Wait);
    switch (p) {
    case Pointer::Wait:
        window_->setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        window_->setCursor(custom_ ? *custom_ : QCursor(Qt::ArrowCursor));
        break;
    case Pointer::Default:
        window_->setCursor(Qt::ArrowCursor);
        break;
    }
}

void QtDesktop::coverControls(bool wait) {
    if (!wait)
        waitCover_.reset();
    else if (!waitCover_)
        waitCover_ = std::make_shared<WaitCover>(window_);
}

void QtDesktop::loadCustomPointer(const QString& cursorFile) {
    QImageReader reader(cursorFile);
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure(QString::fromLatin1(errors::InvalidPicture) + QStringLiteral(": ") +
                      cursorFile);
    const QPoint hot = cursorHotSpot(cursorFile, image.size());
    custom_ = QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
    if (pointer_ == Pointer::Custom)
        setPointer(pointer_);
}

QPoint QtDesktop::cursorHotSpot(const QString& cursorFile, const QSize& size) {
    // A cursor file (type 2) keeps the hot spot of its first image in the directory entry,
    // where an icon file keeps its planes and bit count.
    QFile f(cursorFile);
    QByteArray head;
    if (f.open(QIODevice::ReadOnly))
        head = f.read(14);
    auto word = [&](int at) { return int(uchar(head[at])) | (int(uchar(head[at + 1])) << 8); };
    if (head.size() == 14 && word(0) == 0 && word(2) == 2 && word(4) >= 1) {
        const int x = word(10), y = word(12);
        if (x < size.width() && y < size.height())
            return {x, y};
    }
    // Without one, a hand points with the tip of its finger, near the top left.
    return {size.width() / 4, 0};
}

double QtDesktop::now() {
    return double(clock_.nsecsElapsed()) / 1e9;
}

double QtDesktop::random() {
    return QRandomGenerator::global()->generateDouble();
}

void QtDesktop::processEvents() {
    ErrorTrap::Suspend others; // handlers that run now report on their own account
    QCoreApplication::processEvents();
}

void QtDesktop::idle(int ms) {
    ErrorTrap::Suspend others;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void QtDesktop::idleUntil(int ms, const std::function<bool()>& done) {
    ErrorTrap::Suspend others; // handlers that run now report on their own account
    // Sleeps in the event dispatcher: any event (the timer, a child's end, input) wakes it,
    // and done() is asked after each batch.
    QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace vm
