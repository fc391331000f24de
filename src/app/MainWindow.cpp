#include "MainWindow.h"

#include "filelist/FolderAdd.h"
#include "filelist/ListEditing.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/ErrorTrap.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace vm {

int TwipsToPixels(int twips, double logicalDpi) {
    return int(std::lround(twips / 15.0 * logicalDpi / 96.0));
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 10000);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void ProgressBar::setProgress(double value) {
    value_ = value;
    setValue(int(std::lround(std::clamp(value, 0.0, 100.0) * 100)));
}

void ProgressBar::setCaption(const QString& text) {
    caption_ = text;
    update();
}

MainWindow::MainWindow(Desktop& desktop, SettingsStore& settings, QWidget* parent)
    : QWidget(parent), desktop_(desktop), settings_(settings) {
    if (QScreen* s = screen())
        dpi_ = s->logicalDotsPerInch();
    buildControls();
}

void MainWindow::place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(TwipsToPixels(left, dpi_), TwipsToPixels(top, dpi_), TwipsToPixels(width, dpi_),
                   TwipsToPixels(height, dpi_));
}

void MainWindow::buildControls() {
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    setFont(arial);
    setFixedSize(TwipsToPixels(8040, dpi_), TwipsToPixels(8790, dpi_));

    auto button = [this](const char* caption, QWidget* parent) {
        auto* b = new QPushButton(QString::fromUtf8(caption), parent);
        b->setAutoDefault(false);
        return b;
    };
    PushButton1 = button("Help", this);
    place(PushButton1, 120, 120, 7785, 390);

    ListView1 = new FileListView(this);
    ListView1->setModel(&list_);
    ListView1->setDesktop(&desktop_);
    place(ListView1, 120, 630, 7800, 2535);

    PushButton3 = button("Add JPG File(s)", this);
    place(PushButton3, 120, 3250, 3840, 405);
    PushButton4 = button("Add All JPG File(s) In Folder", this);
    place(PushButton4, 4080, 3250, 3840, 405);
    PushButton6 = button("Clear List", this);
    place(PushButton6, 120, 3760, 3840, 405);
    PushButton7 = button("Load Sample/Example Files", this);
    place(PushButton7, 4080, 3760, 3840, 405);

    Frame1 = new QGroupBox(QStringLiteral("Many To One vs. One To One"), this);
    place(Frame1, 120, 4230, 7800, 1530);
    Option1 = new QRadioButton(
        QStringLiteral("Convert many JPG files to one animated SWF file (many to one)"), Frame1);
    place(Option1, 240, 300, 6375, 255);
    Label1 = new QLabel(QStringLiteral("Delay between images (in seconds):"), Frame1);
    place(Label1, 600, 705, 3060, 225);
    Text1 = new QLineEdit(Frame1);
    place(Text1, 3840, 650, 735, 345);
    Option2 = new QRadioButton(QStringLiteral("Convert each JPG file into a SWF file (one to one)"),
                               Frame1);
    place(Option2, 240, 1100, 5415, 270);

    Frame5 = new QGroupBox(QStringLiteral("Save Option"), this);
    place(Frame5, 120, 5810, 7800, 1815);
    Option3 = new QRadioButton(QStringLiteral("Save results to this folder:"), Frame5);
    place(Option3, 240, 300, 3615, 255);
    Frame2 = new QGroupBox(Frame5);
    place(Frame2, 480, 510, 6840, 825);
    Text2 = new QLineEdit(Frame2);
    place(Text2, 240, 300, 5670, 345);
    PushButton2 = button("...", Frame2);
    place(PushButton2, 6000, 300, 600, 345);
    Option4 = new QRadioButton(QStringLiteral("Save results in folder of original file"), Frame5);
    place(Option4, 240, 1410, 3615, 255);

    PushButton5 = button("Start Converting", this);
    place(PushButton5, 120, 7740, 7800, 405);
    ProgressBar1 = new ProgressBar(this);
    place(ProgressBar1, 120, 8260, 7800, 405);
    ProgressBar1->setCaption(QStringLiteral("Progress Bar"));

    modeGroup_ = new QButtonGroup(this);
    modeGroup_->addButton(Option1);
    modeGroup_->addButton(Option2);
    saveGroup_ = new QButtonGroup(this);
    saveGroup_->addButton(Option3);
    saveGroup_->addButton(Option4);
    // At design the first option of each group is selected and both boxes are empty.
    Option1->setChecked(true);
    Option3->setChecked(true);

    connect(PushButton1, &QPushButton::clicked, this, &MainWindow::PushButton1_Click);
    connect(PushButton2, &QPushButton::clicked, this, &MainWindow::PushButton2_Click);
    connect(PushButton3, &QPushButton::clicked, this, &MainWindow::PushButton3_Click);
    connect(PushButton4, &QPushButton::clicked, this, &MainWindow::PushButton4_Click);
    connect(PushButton5, &QPushButton::clicked, this, &MainWindow::PushButton5_Click);
    connect(PushButton6, &QPushButton::clicked, this, &MainWindow::PushButton6_Click);
    connect(PushButton7, &QPushButton::clicked, this, &MainWindow::PushButton7_Click);
    connect(Text1, &QLineEdit::textChanged, this, &MainWindow::Text1_Change);
    connect(Text2, &QLineEdit::textChanged, this, &MainWindow::Text2_Change);
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option1_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option2_Click();
    });
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option3_Click();
    });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option4_Click();
    });
    Text1->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::FocusOut)
        Text1_LostFocus();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::Form_Load() {
    // Filled in by the start-up work.
}

void MainWindow::PushButton1_Click() {}
void MainWindow::PushButton2_Click() {}
void MainWindow::PushButton3_Click() {}
void MainWindow::PushButton4_Click() {
    AddAllFilesInFolder(list_, settings_, desktop_);
}
void MainWindow::PushButton5_Click() {}
void MainWindow::PushButton6_Click() {
    ClearList(list_, desktop_);
}
void MainWindow::PushButton7_Click() {}
void MainWindow::Option1_Click() {}
void MainWindow::Option2_Click() {}
void MainWindow::Option3_Click() {}
void MainWindow::Option4_Click() {}
void MainWindow::Text1_Change() {}
void MainWindow::Text1_LostFocus() {}
void MainWindow::Text2_Change() {}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    EndProgram();
}

void EndProgram() {
    // Every setting was written when it changed; nothing is left to save. A handler that is
    // suspended in a nested event loop must not resume, so the process ends here.
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace vm
