#pragma once
// Form1: the main window. Its handlers are thin: each opens the error trap where it has
// one and calls the plain functions of the other folders.

#include "FormLayout.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "platform/Desktop.h"
#include "platform/SettingsStore.h"
#include "platform/TrapLocation.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace vm {

// Twips to pixels: 15 twips per pixel at 96 dpi, scaled by the screen's logical dpi.
int TwipsToPixels(int twips, double logicalDpi);

// The application title from the product name: the last word is cut off, and again while
// the rest is longer than 40 characters. Throws vm::Failure when a cut finds no blank.
QString TitleFromProductName(const QString& productName);

// The locale-aware numeric test of the delay box: digits with an optional sign, the
// locale's decimal and group separators, surrounding blanks and an exponent; the empty
// text and text with letters are no number.
bool IsNumericEntry(const QString& text, const QLocale& locale);

// The whole number from 1 to 100 that start-up draws from a uniform number in [0, 1).
int DrawOneToHundred(double uniform);

// The application icon (every size of :/icons/velmarrow*.png that the program holds).
QIcon ApplicationIcon();

// The progress bar: a value from 0 to 100 (fractions allowed) and a text shown inside.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setProgress(double value);
    double progress() const { return value_; }
    void setCaption(const QString& text);
    QString caption() const { return caption_; }
    QString text() const override { return caption_; }

protected:
    // The caption is drawn inside the bar, centred, whatever the style would do with it.
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    QString caption_;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Desktop& desktop, SettingsStore& settings, QWidget* parent = nullptr);

    // Start-up; runs before the window is first shown.
    void Form_Load();

    // The product name: the window's caption, source of the application title.
    QString productName() const { return productName_; }
    void setProductName(const QString& name) { productName_ = name; }
    // The maker's home page that start-up may open; empty: none is opened.
    QString homePage() const { return homePage_; }
    void setHomePage(const QString& address) { homePage_ = address; }

    Desktop& desktop() { return desktop_; }
    SettingsStore& settings() { return settings_; }
    FileListModel& fileList() { return list_; }
    // The controls' places for the window's size, and the form's scrolling.
    FormLayout& form() { return *form_; }

    // Set while a conversion runs: a second "Start Converting" then does nothing.
    bool ConversionBusy = false;

    // Controls, by their form names.
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QPushButton* PushButton6;
    QPushButton* PushButton7;
    FileListView* ListView1;
    QGroupBox* Frame1;
    QGroupBox* Frame2;
    QGroupBox* Frame5;
    QRadioButton* Option1;
    QRadioButton* Option2;
    QRadioButton* Option3;
    QRadioButton* Option4;
    QLabel* Label1;
    QLineEdit* Text1;
    QLineEdit* Text2;
    ProgressBar* ProgressBar1;

    // Handlers.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Option4_Click();
    void Text1_Change();
    void Text1_LostFocus();
    void Text2_Change();

    // The list's context-menu actions that reach beyond the list.
    void RemoveNonJpegFiles();
    void PreviewSlideshow(int startRow);

    // Settings key of "Show Thumbnails".
    static constexpr char ShowThumbnailsKey[] = "ShowThumbnails";

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The keyboard: the Tab order from top to bottom, and Enter in the delay box.
    void setUpKeyboard();
    // A control's place in twips, and how it follows a change of the window's size.
    void place(QWidget* w, int left, int top, int width, int height,
               FormLayout::Across across = FormLayout::Across::Fixed,
               FormLayout::Down down = FormLayout::Down::Fixed);
    void connectListExtras();
    void restoreListLook();
    // Selects or clears an option as start-up does: clearing it selects nothing else.
    static void setOption(QRadioButton* option, bool selected);
    // Stores both options of a group, first then second.
    void writeGroup(const TrapSite& handler, QRadioButton* first, const char* firstKey,
                    QRadioButton* second, const char* secondKey);
    // Runs the delay box's check if leaving the box asked for it and it has not run yet.
    // True when it complained: the click that moved the focus is then not acted on.
    bool delayCheckComplained();

    Desktop& desktop_;
    SettingsStore& settings_;
    FileListModel list_;
    QButtonGroup* modeGroup_;
    QButtonGroup* saveGroup_;
    FormLayout* form_ = nullptr;
    double dpi_ = 96;
    QString productName_;
    QString homePage_;
    bool delayCheckPending_ = false;
    // The control whose press the delay box's message refused, until its next press.
    QObject* refusedClick_ = nullptr;
};

// Form_Unload: ends the program at once.
[[noreturn]] void EndProgram();

} // namespace vm
