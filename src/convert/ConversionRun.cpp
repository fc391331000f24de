#include "ConversionRun.h"
#include "DelayEntry.h"
#include "ResultTexts.h"
#include "filelist/BusyHold.h"

#include "fs/Paths.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

const QString ProcessingText = QStringLiteral("Processing: ");
const QString SaveToFolderCaption = QStringLiteral("Save results to this folder:");

// 0 when the process may make files in the folder, else the reason as an errno value.
int FolderWriteError(const QString& folder) {
    const std::optional<QByteArray> native = NativePath(folder);
    if (!native)
        return ENOENT;
    struct stat st {};
    if (::stat(native->constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (::faccessat(AT_FDCWD, native->constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno;
}

QString WriteErrorWords(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("you have no permission to write in it");
    case EROFS:
        return QStringLiteral("it is on a disk or share that can only be read");
    case ENOENT:
        return QStringLiteral("it does not exist");
    case ENOTDIR:
        return QStringLiteral("it is not a folder");
    case ENAMETOOLONG:
        return QStringLiteral("its name is too long");
    case ELOOP:
        return QStringLiteral("its path goes round in symbolic links");
    default: {
        QString words = QString::fromLocal8Bit(std::strerror(error));
        if (!words.isEmpty())
            words[0] = words[0].toLower();
        return words;
    }
    }
}

// A folder as a message names it: without the separator at its end (a root keeps it).
QString ShownFolder(QString folder) {
    while (folder.size() > 1 && folder.endsWith(NativeSeparator))
        folder.chop(1);
    return folder;
}

// A run under way from its start, ended however the run ends.
class BusyScope {
public:
    explicit BusyScope(BusyState& busy) : busy_(busy) { busy_.setConverting(true); }
    ~BusyScope() { busy_.setConverting(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyState& busy_;
};

// Outputs of one run, told apart as the file system may tell them: case differences count
// as the same name (a memory card or a shared folder may not tell them apart), and a folder
// is known by its real path.
QString OutputKey(const QString& output) {
    const QFileInfo info(output);
    QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absolutePath());
    return (folder + QLatin1Char('/') + info.fileName()).toCaseFolded();
}

// The bar as the run drives it, the converter's waits included: the run keeps the text and
// the value it last showed and only sends them to the bar.
class ShownProgress : public ProgressBarControl {
public:
    explicit ShownProgress(ProgressBarControl& bar) : bar_(bar) {}
    void setProgressText(const QString& text) override {
        text_ = text;
        bar_.setProgressText(text);
    }
    void setProgressValue(double value) override {
        value_ = value;
        bar_.setProgressValue(value);
    }
    const QString& text() const { return text_; }
    double value() const { return value_; }

private:
    ProgressBarControl& bar_;
    QString text_ = QString::fromLatin1(IdleProgressText);
    double value_ = 0;
};

// The buttons the box of a successful run offers beside OK.
const QString PlayMovieButton = QStringLiteral("&Play Movie");
const QString OpenFolderButton = QStringLiteral("&Open Folder");

// A file's size in bytes, 0 when it cannot be read.
qint64 FileBytes(const QString& path) {
    return QFileInfo(path).size();
}

class Run {
public:
    Run(Desktop& desktop, ErrorTrap& trap, const FileListModel& list, ConversionControls& controls,
        BusyState& busy, bool offerPlay)
        : desktop_(desktop), trap_(trap), list_(list), c_(controls), offerPlay_(offerPlay),
          busy_(busy) {}

    ConversionResult start();

private:
    void manyToOne();
    void oneToOne();
    void say(const QString& text, const QString& details = {}) {
        desktop_.messageBox(text, ApplicationTitle(), BoxIcon::None, details);
    }
    // The box of a successful run, with its buttons; "Open Folder" shows the movies (in one
    // folder) selected there.
    void sayDone(const QString& text, const QString& details, const QStringList& movies,
                 bool playable);
    // The steps that open row i in either mode, firstStep to firstStep + 8: busy pointer, row
    // text, bar value, bar caption, one yield. The bar stands at i + 1 of the rows while the
    // row is shown.
    QString showRow(int i, int firstStep);
    // Whether the movies can be written where they go (many: the one movie); when not, the
    // user is told which folder cannot be written and why.
    bool outputFoldersWritable(bool many);
    // The many-to-one movie's path: an existing movie of that name is replaced when the user
    // says so, else the movie gets the next free numbered name.
    QString chooseOutput(const QString& output);
    RunResult runConverter(const ConverterCommand& command);
    void resetBar(int number);

    Desktop& desktop_;
    ErrorTrap& trap_;
    const FileListModel& list_;
    ConversionControls& c_;
    const bool offerPlay_;
    ConversionResult result_;
    ShownProgress bar_{c_};
    // The run counts busy from its first row to the reset of the bar; a folder walk that
    // overlaps it keeps its own count.
    BusyHold busy_;
};

ConversionResult Run::start() {
    if (trap_.test(102, [&] { return list_.rowCount() == 0; })) {
        trap_.guard([&] { say(QStringLiteral("No files added.")); });
        return result_;
    }
    if (trap_.test(104, [&] {
            return !IsDirectory(c_.outputFolder()).value_or(false) && !c_.saveBesideSource();
        })) {
        trap_.guard(
            [&] { say(QStringLiteral("Folder does not exist. Please select another folder.")); });
        return result_;
    }
    bool many = false;
    bool one = false;
    trap_.run(106, [&] {
        many = c_.manyToOne();
        one = !many && c_.oneToOne();
    });
    if (many)
        manyToOne();
    else if (one)
        oneToOne();
    return result_;
}

void Run::sayDone(const QString& text, const QString& details, const QStringList& movies,
                  bool playable) {
    QStringList buttons;
    if (playable)
        buttons << PlayMovieButton;
    buttons << OpenFolderButton;
    const int pressed =
        desktop_.messageBoxWithButtons(text, ApplicationTitle(), buttons, BoxIcon::None, details);
    const QString chosen = pressed >= 0 && pressed < buttons.size() ? buttons[pressed] : QString();
    if (chosen == PlayMovieButton) {
        result_.choice = ResultChoice::PlayMovie;
    } else if (chosen == OpenFolderButton) {
        result_.choice = ResultChoice::OpenFolder;
        desktop_.showInFolder(movies);
    }
}

QString Run::showRow(int i, int firstStep) {
    QString row;
    trap_.run(firstStep, [&] { busy_.hold(); });
    trap_.run(firstStep + 2, [&] { row = list_.pathAt(i); });
    trap_.run(firstStep + 4,
              [&] { bar_.setProgressValue(double(i + 1) / double(list_.rowCount()) * 100.0); });
    trap_.run(firstStep + 6, [&] { bar_.setProgressText(ProcessingText + GetFileName(row)); });
    trap_.run(firstStep + 8, [&] { desktop_.processEvents(); });
    return row;
}

bool Run::outputFoldersWritable(bool many) {
    if (c_.saveToFolder()) {
        const QString folder = c_.outputFolder();
        const int error = FolderWriteError(folder);
        if (error == 0)
            return true;
        say(QStringLiteral("The folder %1 cannot be written: %2.\r\rPlease select another folder.")
                .arg(ShownFolder(folder), WriteErrorWords(error)));
        return false;
    }
    if (!c_.saveBesideSource())
        return true;
    // Many to one writes beside the first image only. In one to one a row whose folder is
    // gone fails on its own, with the converter's reason, and the others are still made.
    FileNotes problems(QStringLiteral("These folders of original files cannot be written:"));
    QString firstFolder;
    QString firstWords;
    QSet<QString> seen;
    const int n = many ? 1 : list_.rowCount();
    for (int i = 0; i < n; ++i) {
        const QString folder = GetFolderPart(list_.pathAt(i));
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        const int error = FolderWriteError(folder.isEmpty() ? QStringLiteral(".") : folder);
        if (error == 0 || (!many && (error == ENOENT || error == ENOTDIR)))
            continue;
        const QString words = WriteErrorWords(error);
        if (problems.count() == 0) {
            firstFolder = ShownFolder(folder);
            firstWords = words;
        }
        problems.add(ShownFolder(folder), words);
    }
    if (problems.count() == 0)
        return true;
    QString text = QStringLiteral("The folder %1 of the original files cannot be written: %2.")
                       .arg(firstFolder, firstWords);
    if (problems.count() == 2)
        text += QStringLiteral("\r\rOne more folder of original files cannot be written either; "
                               "see the details.");
    else if (problems.count() > 2)
        text += QStringLiteral("\r\r%1 more folders of original files cannot be written "
                               "either; see the details.")
                    .arg(problems.count() - 1);
    text += QStringLiteral("\r\rPlease choose \"%1\" and a folder that can be written.")
                .arg(SaveToFolderCaption);
    say(text, problems.count() > 1 ? problems.text() : QString());
    return false;
}

QString Run::chooseOutput(const QString& output) {
    if (output.isEmpty() || !FileExists(output))
        return output;
    if (desktop_.askYesNo(QStringLiteral("%1 already exists in %2. Replace it?")
                              .arg(GetFileName(output), ShownFolder(GetFolderPart(output))),
                          ApplicationTitle(), Answer::No))
        return output;
    QString numbered = output;
    for (int number = 2; FileExists(numbered); ++number)
        numbered = NumberedOutputPath(output, number);
    return numbered;
}

RunResult Run::runConverter(const ConverterCommand& command) {
    return RunAndWait(desktop_, command, &bar_, bar_.text(), int(RoundHalfEven(bar_.value())),
                      list_.rowCount());
}

void Run::resetBar(int number) {
    trap_.run(number, [&] { busy_.release(); });
    trap_.guard([&] { bar_.setProgressValue(0); });
    trap_.guard([&] { bar_.setProgressText(QString::fromLatin1(IdleProgressText)); });
}

void Run::manyToOne() {
    // The delay is read once, for the checks and for the rate. Nothing runs unless it is a
    // delay the movie can show.
    QString typed;
    std::optional<double> delay;
    MovieOptions movie;
    trap_.run(108, [&] {
        typed = c_.delayText().trimmed();
        delay = ReadDelay(typed);
        movie = c_.movieOptions();
    });
    // Pictures spread over the music take their time from it: the delay box is not read.
    const bool fromMusic = DelayFromMusic(movie);
    QString refusal;
    trap_.guard([&] {
        if (!fromMusic)
            refusal = DelayRefusal(typed, delay, list_.rowCount());
    });
    if (!fromMusic && (!delay || !refusal.isEmpty())) {
        trap_.guard([&] { say(refusal); });
        return;
    }

    QString output;
    trap_.run(110, [&] {
        output = ManyToOneOutputPath(c_.saveToFolder(), c_.saveBesideSource(), c_.outputFolder(),
                                     list_.pathAt(0));
    });
    bool writable = true;
    trap_.guard([&] { writable = outputFoldersWritable(true); });
    if (!writable)
        return;
    trap_.guard([&] { output = chooseOutput(output); });
    QStringList inputs;
    int n = 0;
    trap_.run(112, [&] { n = list_.rowCount(); });
    for (int i = 0; i < n; ++i) {
        const QString row = showRow(i, 114);
        trap_.run(124, [&] { inputs << row; });
        // Each name stays on the bar for a second.
        trap_.run(126, [&] { WaitSeconds(desktop_, 1); });
    }

    ConverterCommand command;
    trap_.run(128, [&] {
        command = ManyToOneCommand(ConverterPath(), fromMusic ? QString() : RateText(1.0 / *delay),
                                   inputs, output, movie);
    });
    RunResult run;
    trap_.run(130, [&] { run = runConverter(command); });
    resetBar(132);
    // The converter leaves out what it cannot use and names each such file.
    FileNotes leftOut(QStringLiteral("These files were left out of the movie:"));
    QString otherText;
    trap_.guard([&] {
        const LeftOutReport report = ReadLeftOutInputs(run.errorText, inputs);
        for (const LeftOutInput& in : report.inputs)
            leftOut.add(inputs[in.index], in.reason);
        otherText = report.otherLines.join(QLatin1Char('\n'));
    });
    // Success is the converter's own success and the movie on disk.
    if (trap_.test(134, [&] {
            return (run.exitCode == 0 || run.exitCode == ExitSomeLeftOut) && FileExists(output);
        })) {
        trap_.guard([&] {
            const QString text =
                ManyToOneDoneText({output, FileBytes(output), leftOut.count(), int(inputs.size())});
            result_.movie = output;
            sayDone(text, JoinDetails({leftOut.text(), otherText}), {output}, offerPlay_);
        });
    } else {
        trap_.guard([&] {
            say(QString::fromLatin1(ConversionFailedText),
                JoinDetails({FailureNote(output, run, otherText, output), leftOut.text()}));
        });
    }
}

void Run::oneToOne() {
    bool writable = true;
    trap_.guard([&] { writable = outputFoldersWritable(false); });
    if (!writable)
        return;
    QString output;
    FileNotes failures(QStringLiteral("These files could not be converted:"));
    FileNotes renamed(QStringLiteral("These movies were given another name, so that no movie of "
                                     "this run replaces another (the image, then the movie):"));
    // The outputs this run has written; a later row that would write one of them again
    // gets the next free numbered name instead.
    QSet<QString> written;
    // The movies written in the folder of the first one, and the largest movie written.
    QStringList firstFolderMovies;
    qint64 largest = 0;
    int n = 0;
    MovieOptions movie;
    trap_.run(140, [&] {
        n = list_.rowCount();
        movie = c_.movieOptions();
    });
    for (int i = 0; i < n; ++i) {
        const QString row = showRow(i, 142);
        trap_.run(152, [&] {
            output = OneToOneOutputPath(c_.saveToFolder(), c_.saveBesideSource(), c_.outputFolder(),
                                        row, output);
        });
        QString used = output;
        trap_.guard([&] {
            if (used.isEmpty())
                return;
            for (int number = 2; written.contains(OutputKey(used)); ++number)
                used = NumberedOutputPath(output, number);
        });
        ConverterCommand command;
        trap_.run(154, [&] { command = OneToOneCommand(ConverterPath(), row, used, movie); });
        RunResult run;
        trap_.run(156, [&] { run = runConverter(command); });
        bool ok = false;
        trap_.run(158, [&] { ok = run.exitCode == 0 && FileExists(used); });
        trap_.guard([&] {
            if (!ok) {
                // The row is named once, by its path in the list; where the converter told
                // why, its reason says it all, else how the converter ended and what it said.
                const LeftOutReport told = ReadLeftOutInputs(run.errorText, {row});
                const QString others = told.otherLines.join(QLatin1Char('\n'));
                if (!told.inputs.isEmpty() && run.signal == 0)
                    failures.add(
                        row, JoinNonEmpty({told.inputs[0].reason, others}, QStringLiteral("\n")));
                else
                    failures.add(row, FailureReason(run, others, used));
                return;
            }
            written.insert(OutputKey(used));
            largest = std::max(largest, FileBytes(used));
            if (firstFolderMovies.isEmpty() ||
                QFileInfo(used).absolutePath() == QFileInfo(firstFolderMovies[0]).absolutePath())
                firstFolderMovies << used;
            if (used != output)
                renamed.add(row, used);
        });
    }
    resetBar(160);
    if (failures.count() == n && n > 0) {
        trap_.run(162, [&] {
            say(QString::fromLatin1(ConversionFailedText),
                JoinDetails({failures.text(), renamed.text()}));
        });
        return;
    }
    trap_.run(164, [&] {
        OneToOneDone done{MovieFolder::None, {}, largest, failures.count(), n};
        if (c_.saveToFolder()) {
            done.where = MovieFolder::Chosen;
            done.folder = c_.outputFolder();
        } else if (c_.saveBesideSource()) {
            done.where = MovieFolder::BesideSource;
        }
        const QString text = OneToOneDoneText(done);
        if (text.isEmpty())
            return;
        sayDone(text, JoinDetails({failures.text(), renamed.text()}), firstFolderMovies, false);
    });
}

} // namespace

std::optional<QString> FolderWriteProblem(const QString& folder) {
    const int error = FolderWriteError(folder);
    if (error == 0)
        return std::nullopt;
    return WriteErrorWords(error);
}

ConversionResult RunConversion(Desktop& desktop, ErrorTrap& trap, const FileListModel& list,
                               ConversionControls& controls, BusyState& busy, bool offerPlay) {
    trap.step(100);
    if (busy.converting())
        return {};
    BusyScope scope(busy);
    return Run(desktop, trap, list, controls, busy, offerPlay).start();
}

} // namespace vm
