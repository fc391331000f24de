#include "MainWindow.h"
#include "FrameStyle.h"
#include "MovieOptionsDialog.h"
#include "WindowControls.h"

#include "convert/ConversionRun.h"
#include "convert/ConverterCommand.h"
#include "convert/DelayEntry.h"
#include "convert/JpegCheck.h"
#include "extras/Help.h"
#include "extras/PointerEffects.h"
#include "extras/Skin.h"
#include "extras/SlideshowPreview.h"
#include "filelist/DialogAdd.h"
#include "filelist/FolderAdd.h"
#include "filelist/ListEditing.h"
#include "filelist/Samples.h"
#include "fs/FolderBrowser.h"
#include "fs/Paths.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/ErrorTrap.h"
#include "platform/Failure.h"
#include "platform/MovieOptions.h"
#include "platform/Quoted.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QFocusEvent>
#include <QHeaderView>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace vm {

QString TitleFromProductName(const QString& productName) {
    QString title = productName;
    do {
        const qsizetype blank = title.lastIndexOf(QLatin1Char(' '));
        if (blank < 0)
            throw Failure(errors::InvalidCall);
        title.truncate(blank);
    } while (title.size() > 40);
    return title;
}

int DrawOneToHundred(double uniform) {
    return int(std::floor(uniform * 100)) + 1;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        const QString file = QStringLiteral(":/icons/velmarrow-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    if (QFile::exists(QStringLiteral(":/icons/velmarrow.png")))
        icon.addFile(QStringLiteral(":/icons/velmarrow.png"), QSize(256, 256));
    return icon;
}

MainWindow::MainWindow(Desktop& desktop, SettingsStore& settings, const ProductInfo& product,
                       QWidget* parent)
    : QWidget(parent), desktop_(desktop), settings_(settings), product_(product) {
    if (QScreen* s = screen())
        dpi_ = s->logicalDotsPerInch();
    buildControls();
    // White background to begin with; the hand over the push buttons, the normal pointer over
    // the form's background, label, text boxes, the first option group and the frames.
    ApplyPlainColours(this, {Option1, Option2, Option3, Option4, Frame1, Frame2, Frame5, Label1});
    InstallPointerEffects(
        desktop_, this,
        {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PushButton7,
         PushButton8},
        {form_->surface(), Label1, Option1, Option2, Text1, Text2, Frame1, Frame2, Frame5});
    connectListExtras();
}

void MainWindow::place(QWidget* w, int left, int top, int width, int height,
                       FormLayout::Across across, FormLayout::Down down) {
    form_->add(w,
               QRect(TwipsToPixels(left, dpi_), TwipsToPixels(top, dpi_),
                     TwipsToPixels(width, dpi_), TwipsToPixels(height, dpi_)),
               across, down);
}

void MainWindow::buildControls() {
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    setFont(arial);
    // The window opens at the size it is laid out for where the screen has room for it, and
    // never larger than the screen: there the list gives up height and the rest scrolls. The
    // user may make it larger; the list and the controls across the window grow with it.
    const QSize design(TwipsToPixels(8040, dpi_), TwipsToPixels(8790, dpi_));
    form_ = new FormLayout(this, design);
    using Across = FormLayout::Across;
    using Down = FormLayout::Down;

    auto button = [this](const char* caption, QWidget* parent) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setAutoDefault(false);
        return b;
    };
    PushButton1 = button("&Help", this);
    place(PushButton1, 120, 120, 7785, 390, Across::Grow);

    ListView1 = new FileListView(desktop_, busy_, this);
    ListView1->setModel(&list_);
    place(ListView1, 120, 630, 7800, 2535, Across::Grow, Down::Grow);

    PushButton3 = button("&Add JPG File(s)", this);
    place(PushButton3, 120, 3250, 3840, 405, Across::LeftHalf, Down::Follow);
    PushButton4 = button("Add All JPG File(s) In &Folder", this);
    place(PushButton4, 4080, 3250, 3840, 405, Across::RightHalf, Down::Follow);
    PushButton6 = button("&Clear List", this);
    place(PushButton6, 120, 3760, 3840, 405, Across::LeftHalf, Down::Follow);
    PushButton7 = button("&Load Sample/Example Files", this);
    place(PushButton7, 4080, 3760, 3840, 405, Across::RightHalf, Down::Follow);

    Frame1 = new QGroupBox(QStringLiteral("Many To One vs. One To One"), this);
    place(Frame1, 120, 4230, 7800, 1530, Across::Grow, Down::Follow);
    Option1 = new QRadioButton(
        QStringLiteral("Convert &many JPG files to one animated SWF file (many to one)"), Frame1);
    place(Option1, 240, 300, 6375, 255);
    Label1 = new QLabel(QStringLiteral("&Delay between images (in seconds):"), Frame1);
    place(Label1, 600, 705, 3060, 225);
    Text1 = new QLineEdit(Frame1);
    place(Text1, 3840, 650, 735, 345);
    Label1->setBuddy(Text1);
    // Beside the delay, at the frame's right edge: the options of the movie in either mode.
    // Its access key is P: O stands for "original file" below.
    PushButton8 = button("Movie O&ptions...", Frame1);
    place(PushButton8, 5040, 620, 2640, 405, Across::Follow);
    Option2 = new QRadioButton(
        QStringLiteral("Convert &each JPG file into a SWF file (one to one)"), Frame1);
    place(Option2, 240, 1100, 5415, 270);

    Frame5 = new QGroupBox(QStringLiteral("Save Option"), this);
    place(Frame5, 120, 5810, 7800, 1815, Across::Grow, Down::Follow);
    Option3 = new QRadioButton(QStringLiteral("Save results &to this folder:"), Frame5);
    place(Option3, 240, 300, 3615, 255);
    Frame2 = new QGroupBox(Frame5);
    auto* frameStyle = new FrameStyle(QStyleFactory::create(style()->name()));
    frameStyle->setParent(this);
    for (QGroupBox* frame : {Frame1, Frame5, Frame2})
        frame->setStyle(frameStyle);
    place(Frame2, 480, 510, 6840, 825, Across::Grow);
    Text2 = new QLineEdit(Frame2);
    place(Text2, 240, 300, 5670, 345, Across::Grow);
    // The button's caption stays "...": its access key is the point (Alt+.).
    PushButton2 = button("&...", Frame2);
    place(PushButton2, 6000, 300, 600, 345, Across::Follow);
    Option4 = new QRadioButton(QStringLiteral("Save results in folder of &original file"), Frame5);
    place(Option4, 240, 1410, 3615, 255);

    PushButton5 = button("&Start Converting", this);
    place(PushButton5, 120, 7740, 7800, 405, Across::Grow, Down::Follow);
    ProgressBar1 = new ProgressBar(this);
    place(ProgressBar1, 120, 8260, 7800, 405, Across::Grow, Down::Follow);

    // The list gives up height down to a header and three rows before the window scrolls.
    const int row = ListView1->fontMetrics().height() + 4;
    form_->setMinimumGrowHeight(ListView1->header()->sizeHint().height() + 3 * row +
                                2 * ListView1->frameWidth());
    const QSize room = FormLayout::roomOn(screen(), {});
    resize(form_->openingSize(room));
    setMinimumSize(design.width() / 2, design.height() / 3);
    if (QScreen* s = screen()) {
        // First place: the middle of the screen's available area.
        const QRect available = s->availableGeometry();
        move(available.center() - QRect(QPoint(), size()).center());
    }
    ProgressBar1->setCaption(QString::fromLatin1(IdleProgressText));

    modeGroup_ = new QButtonGroup(this);
    modeGroup_->addButton(Option1);
    modeGroup_->addButton(Option2);
    saveGroup_ = new QButtonGroup(this);
    saveGroup_->addButton(Option3);
    saveGroup_->addButton(Option4);
    // A new window has the first option of each group selected and both boxes empty.
    Option1->setChecked(true);
    Option3->setChecked(true);

    // A click that took the focus from a delay box holding no number gets the box's
    // message first, and is then not acted on: the focus is back in the box.
    const std::pair<QPushButton*, void (MainWindow::*)()> buttons[] = {
        {PushButton1, &MainWindow::PushButton1_Click},
        {PushButton2, &MainWindow::PushButton2_Click},
        {PushButton3, &MainWindow::PushButton3_Click},
        {PushButton4, &MainWindow::PushButton4_Click},
        {PushButton5, &MainWindow::PushButton5_Click},
        {PushButton6, &MainWindow::PushButton6_Click},
        {PushButton7, &MainWindow::PushButton7_Click},
        {PushButton8, &MainWindow::PushButton8_Click}};
    for (const auto& [button, handler] : buttons)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            if (!delayCheckComplained())
                (this->*handler)();
        });
    connect(Text1, &QLineEdit::textChanged, this, &MainWindow::Text1_Change);
    connect(Text2, &QLineEdit::textChanged, this, &MainWindow::Text2_Change);
    // An option's handler runs when it becomes the selected one of its group.
    const std::pair<QRadioButton*, void (MainWindow::*)()> options[] = {
        {Option1, &MainWindow::Option1_Click},
        {Option2, &MainWindow::Option2_Click},
        {Option3, &MainWindow::Option3_Click},
        {Option4, &MainWindow::Option4_Click}};
    for (const auto& [option, handler] : options)
        connect(option, &QRadioButton::toggled, this, [this, handler = handler](bool on) {
            if (on)
                (this->*handler)();
        });
    Text1->installEventFilter(this);
    // The same holds for a click on an option or in the list: a press that took the focus
    // from a delay box holding no number draws the box's message and goes no further, so no
    // option is selected and no row is removed or dragged.
    for (QWidget* clicked :
         std::initializer_list<QWidget*>{Option1, Option2, Option3, Option4, ListView1->viewport()})
        clicked->installEventFilter(this);
    setUpKeyboard();
    nameControls();
}

void MainWindow::nameControls() {
    const std::pair<QWidget*, const char*> names[] = {{PushButton1, "PushButton1"},
                                                      {PushButton2, "PushButton2"},
                                                      {PushButton3, "PushButton3"},
                                                      {PushButton4, "PushButton4"},
                                                      {PushButton5, "PushButton5"},
                                                      {PushButton6, "PushButton6"},
                                                      {PushButton7, "PushButton7"},
                                                      {PushButton8, "PushButton8"},
                                                      {ListView1, "ListView1"},
                                                      {Frame1, "Frame1"},
                                                      {Frame2, "Frame2"},
                                                      {Frame5, "Frame5"},
                                                      {Option1, "Option1"},
                                                      {Option2, "Option2"},
                                                      {Option3, "Option3"},
                                                      {Option4, "Option4"},
                                                      {Label1, "Label1"},
                                                      {Text1, "Text1"},
                                                      {Text2, "Text2"},
                                                      {ProgressBar1, "ProgressBar1"},
                                                      {form_->surface(), "Form1"}};
    for (const auto& [control, name] : names)
        control->setObjectName(QLatin1String(name));
}

void MainWindow::setUpKeyboard() {
    // Tab goes from the top of the window to the bottom, left to right within a row.
    QWidget* const order[] = {PushButton1, ListView1, PushButton3, PushButton4, PushButton6,
                              PushButton7, Option1,   Text1,       PushButton8, Option2,
                              Option3,     Text2,     PushButton2, Option4,     PushButton5};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Of two option buttons, Tab stops at the selected one (at both while neither is); the
    // arrow keys move between them.
    for (QButtonGroup* group : {modeGroup_, saveGroup_}) {
        auto tabStop = [group] {
            const bool any = group->checkedButton() != nullptr;
            for (QAbstractButton* b : group->buttons())
                b->setFocusPolicy(!any || b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        connect(group, &QButtonGroup::buttonToggled, this, tabStop);
        tabStop();
    }
    // "Save results to this folder:" reaches a few pixels into the folder frame below it,
    // where the frame would hide the underline of its access key. It lies above the frame,
    // but only as far as its button and text reach.
    Option3->raise();
    QStyleOptionButton look;
    look.initFrom(Option3);
    look.text = Option3->text();
    Option3->setMask(
        QRegion(Option3->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &look, Option3)));
    // Enter in the delay box checks it as leaving it does; the focus stays in the box.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        delayCheckPending_ = false;
        Text1_LostFocus();
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Text1 && (event->type() == QEvent::MouseButtonPress ||
                             event->type() == QEvent::MouseButtonDblClick)) {
        // The focus has already moved to the clicked control when its press arrives. The
        // second half of a double-click whose first press drew the message goes no further
        // either.
        const bool secondHalf =
            event->type() == QEvent::MouseButtonDblClick && watched == refusedClick_;
        refusedClick_ = nullptr;
        if (secondHalf)
            return true;
        if (delayCheckComplained()) {
            refusedClick_ = watched;
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window counts; the window losing the
        // activation (another program, a box of ours) or a context menu does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The check runs once the focus change is complete, or earlier, when the click that
        // moved the focus reaches its button first.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            delayCheckPending_ = true;
            QMetaObject::invokeMethod(
                this, [this] { delayCheckComplained(); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::delayCheckComplained() {
    if (!std::exchange(delayCheckPending_, false))
        return false;
    const bool complains = !ReadDelay(Text1->text()).has_value();
    Text1_LostFocus();
    return complains;
}

void MainWindow::Form_Load() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::Startup));

    trap.run(100, [&] {
        ApplySkin(this, {Option1, Option2, Option3, Option4, Frame1, Frame2, Frame5, Label1});
    });
    trap.run(102, [&] { setWindowTitle(product_.name); });
    trap.run(102, [&] { setWindowIcon(ApplicationIcon()); });
    trap.run(102, [&] { SetApplicationTitle(TitleFromProductName(product_.name)); });

    const QString cursor = InApplicationFolder(QStringLiteral("HAND-M.CUR"));
    if (trap.test(104, [&] { return FileExists(cursor); }))
        trap.run(106, [&] { desktop_.loadCustomPointer(cursor); });

    // About one start in a hundred shows the maker's home page; nobody waits for it. A build
    // without a home page opens nothing.
    int draw = 0;
    trap.run(108, [&] { draw = DrawOneToHundred(desktop_.random()); });
    if (trap.test(108, [&] { return draw == 7; }) && !product_.homePage.isEmpty())
        trap.run(108, [&] { desktop_.shellOpen(Quoted(product_.homePage)); });

    auto noSampleRecord = [&] { return settings_.read(setting::Snapshot).isEmpty(); };
    if (trap.test(108, noSampleRecord))
        trap.run(108, [&] { BuildSampleRecord(settings_, desktop_); });
    if (trap.test(126, noSampleRecord))
        trap.run(126, [&] { BuildSampleRecord(settings_, desktop_); });

    trap.run(128, [&] { list_.setColumnTitle(QStringLiteral("JPG File(s)")); });
    trap.run(130, [&] { ListView1->setColumnWidthTwips(7000, dpi_); });

    // Filling the panel runs its handlers: a changed text is written back, a newly
    // selected option stores its group.
    trap.run(132, [&] {
        const QString desktopFolder = GetDesktopFolder();
        Text2->setText(settings_.read(setting::Text2, desktopFolder));
    });
    trap.run(134, [&] { Text1->setText(settings_.read(setting::Delay)); });
    // Each option from its stored truth value; the first of each group defaults to true.
    const struct {
        int step;
        QRadioButton* option;
        const Setting& setting;
    } stored[] = {{136, Option1, setting::Option1},
                  {138, Option2, setting::Option2},
                  {140, Option3, setting::Option3},
                  {142, Option4, setting::Option4}};
    for (const auto& o : stored)
        trap.run(o.step, [&] { setOption(o.option, ToTruthValue(settings_.read(o.setting))); });
    if (trap.test(144, [&] { return Option3->isChecked(); }))
        trap.run(146, [&] { Frame2->setEnabled(true); });
    else
        trap.run(148, [&] { Frame2->setEnabled(false); });
    restoreListLook();
}

void MainWindow::setOption(QRadioButton* option, bool selected) {
    if (selected) {
        option->setChecked(true);
        return;
    }
    // An exclusive group refuses to clear its selected option; for this one change the
    // group lets go, so that it may end with nothing selected. Clicks stay exclusive.
    QButtonGroup* group = option->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive)
        group->setExclusive(false);
    option->setChecked(false);
    if (exclusive)
        group->setExclusive(true);
}

void MainWindow::writeGroup(const TrapSite& handler, QRadioButton* first,
                            const Setting& firstSetting, QRadioButton* second,
                            const Setting& secondSetting) {
    // Each value is tried on its own: a write that fails is reported and the next one is
    // still made.
    RunUntrapped(desktop_, TrapLocation(handler),
                 [&] { settings_.write(firstSetting, FromTruthValue(first->isChecked())); });
    RunUntrapped(desktop_, TrapLocation(handler),
                 [&] { settings_.write(secondSetting, FromTruthValue(second->isChecked())); });
}

void MainWindow::Option1_Click() {
    writeGroup(trapsite::ManyToOneOption, Option1, setting::Option1, Option2, setting::Option2);
}

void MainWindow::Option2_Click() {
    writeGroup(trapsite::OneToOneOption, Option1, setting::Option1, Option2, setting::Option2);
}

void MainWindow::Option3_Click() {
    writeGroup(trapsite::SaveToFolderOption, Option3, setting::Option3, Option4, setting::Option4);
    Frame2->setEnabled(Option3->isChecked());
}

void MainWindow::Option4_Click() {
    writeGroup(trapsite::SaveBesideSourceOption, Option3, setting::Option3, Option4,
               setting::Option4);
    Frame2->setEnabled(Option3->isChecked());
}

void MainWindow::Text1_Change() {
    RunUntrapped(desktop_, TrapLocation(trapsite::DelayText),
                 [&] { settings_.write(setting::Delay, Text1->text()); });
}

void MainWindow::Text1_LostFocus() {
    // The box passes exactly what the conversion run reads as a number.
    if (ReadDelay(Text1->text()).has_value())
        return;
    desktop_.messageBox(QStringLiteral("Must be a numeric entry."), ApplicationTitle());
    Text1->setFocus(Qt::OtherFocusReason);
}

void MainWindow::Text2_Change() {
    RunUntrapped(desktop_, TrapLocation(trapsite::OutputFolderText),
                 [&] { settings_.write(setting::Text2, Text2->text()); });
}

void MainWindow::PushButton2_Click() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::OutputFolderButton));
    QString start, chosen;
    trap.run(100, [&] { start = settings_.read(setting::LastFolderDot); });
    trap.run(100, [&] {
        chosen = ShowFolderBrowser(desktop_, QStringLiteral("Please select folder:"), start);
    });
    // A cancelled dialog changes nothing; a failed test goes on as if a folder was chosen.
    if (trap.test(
            102, [&] { return chosen.isEmpty(); }, FailedTest::CountsFalse))
        return;
    trap.run(104, [&] { settings_.write(setting::LastFolderDot, chosen); });
    if (trap.test(104, [&] { return !chosen.endsWith(NativeSeparator); }))
        trap.run(106, [&] { chosen += NativeSeparator; });
    trap.run(108, [&] { Text2->setText(chosen); });
}

void MainWindow::PushButton1_Click() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::HelpButton));
    OfferHelp(trap, desktop_);
}
void MainWindow::PushButton3_Click() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::AddFilesButton));
    AddFilesByDialog(list_, desktop_, trap);
}
void MainWindow::PushButton4_Click() {
    AddAllFilesInFolder(list_, settings_, desktop_, busy_);
}
void MainWindow::PushButton5_Click() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::ConvertButton));
    WindowControls controls({Option1, Option2, Option3, Option4, Text1, Text2, ProgressBar1},
                            settings_, [this] { form_->ensureVisible(ProgressBar1); });
    const ConversionResult result =
        RunConversion(desktop_, trap, list_, controls, busy_, bool(playMovie_));
    if (result.choice == ResultChoice::PlayMovie && playMovie_)
        trap.guard([&] { playMovie_(result.movie); });
}
void MainWindow::PushButton6_Click() {
    ClearList(list_, desktop_, busy_);
}
void MainWindow::PushButton7_Click() {
    ErrorTrap trap(desktop_, TrapLocation(trapsite::SamplesButton));
    trap.run(100, [&] { LoadSampleFiles(list_, settings_, desktop_); });
}

void MainWindow::PushButton8_Click() {
    const QString location = TrapLocation(trapsite::MovieOptionsButton);
    MovieOptions stored;
    RunUntrapped(desktop_, location, [&] { stored = ReadMovieOptions(settings_); });
    MovieOptionsDialog dialog(desktop_, stored, list_.paths(), this);
    if (!desktop_.runDialog(dialog))
        return;
    // Written through as every other setting; a store that cannot be written is told once.
    RunUntrapped(desktop_, location, [&] { WriteMovieOptions(settings_, dialog.options()); });
}

void MainWindow::connectListExtras() {
    connect(ListView1, &FileListView::thumbnailsShownChanged, this, [this](bool shown) {
        // The choice holds for this session either way; a store that cannot keep it is told
        // like every other write.
        RunUntrapped(desktop_, TrapLocation(trapsite::ShowThumbnailsChoice),
                     [&] { settings_.write(setting::ShowThumbnails, FromTruthValue(shown)); });
    });
    connect(ListView1, &FileListView::removeNonJpegRequested, this,
            &MainWindow::removeNonJpegFiles);
    connect(ListView1, &FileListView::previewRequested, this, &MainWindow::previewSlideshow);
}

void MainWindow::restoreListLook() {
    bool shown = false;
    try {
        shown = ToTruthValue(settings_.read(setting::ShowThumbnails));
    } catch (const Failure&) {
        shown = false; // an unreadable or mistyped value: the plain list, without thumbnails
    }
    const QSignalBlocker quiet(ListView1);
    ListView1->setThumbnailsShown(shown);
}

void MainWindow::removeNonJpegFiles() {
    RemoveNonJpegRows(list_, desktop_, busy_, ConverterPath(), ProgressBar1);
}

void MainWindow::previewSlideshow(int startRow) {
    if (list_.rowCount() == 0)
        return;
    // The movie's options as stored; a store that cannot be read leaves the plain movie's.
    MovieOptions options;
    try {
        options = ReadMovieOptions(settings_);
    } catch (const Failure&) {
        options = MovieOptions();
    }
    auto* preview = new SlideshowPreview(
        list_.paths(), startRow, ReadDelay(Text1->text()), options,
        [this] { return desktop_.now(); }, this);
    preview->setWindowIcon(windowIcon());
    preview->show();
    preview->activateWindow();
}

namespace {

// Form_Unload: ends the program at once. Every setting was written when it changed; nothing is
// left to save. A handler that is suspended in a nested event loop must not resume, so the
// process ends here.
[[noreturn]] void EndProgram() {
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // A run ends with the window, its converter too, and leaves no unfinished movie.
    StopRunningTools();
    EndProgram();
}

} // namespace vm
