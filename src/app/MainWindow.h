#pragma once
// Form1: the main window. Its handlers are thin: each opens the error trap where it has
// one and calls the plain functions of the other folders.

#include "FormLayout.h"
#include "ProgressBar.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "platform/Config.h"
#include "platform/Desktop.h"
#include "platform/SettingsStore.h"
#include "platform/TrapLocation.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace vm {

// The application title from the product name: the last word is cut off, and again while
// the rest is longer than 40 characters. Throws vm::Failure when a cut finds no blank.
QString TitleFromProductName(const QString& productName);

// The whole number from 1 to 100 that start-up draws from a uniform number in [0, 1).
int DrawOneToHundred(double uniform);

// The application icon (every size of :/icons/velmarrow*.png that the program holds).
QIcon ApplicationIcon();

// What the window names: the product (the window's caption, source of the application title)
// and the maker's home page that start-up may open (empty: none is opened). By default those
// this build was made with.
struct ProductInfo {
    QString name = QString::fromLatin1(config::ProductName);
    QString homePage = QString::fromLatin1(config::HomePage);
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(Desktop& desktop, SettingsStore& settings, const ProductInfo& product = {},
               QWidget* parent = nullptr);

    // Start-up; runs before the window is first shown.
    void Form_Load();

    Desktop& desktop() { return desktop_; }
    SettingsStore& settings() { return settings_; }
    FileListModel& fileList() { return list_; }
    // The controls' places for the window's size, and the form's scrolling.
    FormLayout& form() { return *form_; }

    // Whether long work is under way (rows then stay as they are) and whether a conversion
    // runs (a second "Start Converting" then does nothing). The window's pointer follows it.
    BusyState& busy() { return busy_; }

    // What plays a movie the window has made; the result box offers "Play Movie" only when
    // one is set.
    using MoviePlayer = std::function<void(const QString& movie)>;
    void setMoviePlayer(MoviePlayer player) { playMovie_ = std::move(player); }

    // Handlers.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    void PushButton8_Click();
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Option4_Click();
    void Text1_Change();
    void Text1_LostFocus();
    void Text2_Change();

    // The list's context-menu actions that reach beyond the list.
    void removeNonJpegFiles();
    // The preview of the listed images, starting at the row given (counted from 0).
    void previewSlideshow(int startRow);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls keep the names of the form they were drawn on: the error texts and the
    // setting keys (Option1, Text2, ...) are written with them. Each control carries its name
    // as its object name too, so tests find it with findChild. From top to bottom:
    //   PushButton1   "Help"
    //   ListView1     the list of JPG files to convert
    //   PushButton3   "Add JPG File(s)"
    //   PushButton4   "Add All JPG File(s) In Folder"
    //   PushButton6   "Clear List"
    //   PushButton7   "Load Sample/Example Files"
    //   Frame1        "Many To One vs. One To One", holding:
    //     Option1     many JPG files to one animated SWF file (many to one)
    //     Label1      "Delay between images (in seconds):", the caption of Text1
    //     Text1       the delay box
    //     PushButton8 "Movie Options...", the movie's size, fit, transition, music, end, advance
    //     Option2     each JPG file into a SWF file of its own (one to one)
    //   Frame5        "Save Option", holding:
    //     Option3     save the results to the folder in Text2
    //     Frame2      the output folder: Text2 and PushButton2 ("...", the folder dialog)
    //     Option4     save each result beside its JPG file
    //   PushButton5   "Start Converting"
    //   ProgressBar1  the progress of a run ("Progress Bar" until one starts)
    QPushButton* PushButton1;
    QPushButton* PushButton2;
    QPushButton* PushButton3;
    QPushButton* PushButton4;
    QPushButton* PushButton5;
    QPushButton* PushButton6;
    QPushButton* PushButton7;
    QPushButton* PushButton8;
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

    void buildControls();
    // Gives every control, and the form the controls lie on, its form name as its object
    // name.
    void nameControls();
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
    void writeGroup(const TrapSite& handler, QRadioButton* first, const Setting& firstSetting,
                    QRadioButton* second, const Setting& secondSetting);
    // Runs the delay box's check if leaving the box asked for it and it has not run yet.
    // True when it complained: the click that moved the focus is then not acted on.
    bool delayCheckComplained();

    Desktop& desktop_;
    BusyState busy_{desktop_};
    MoviePlayer playMovie_;
    SettingsStore& settings_;
    FileListModel list_;
    QButtonGroup* modeGroup_;
    QButtonGroup* saveGroup_;
    FormLayout* form_ = nullptr;
    double dpi_ = 96;
    ProductInfo product_;
    bool delayCheckPending_ = false;
    // The control whose press the delay box's message refused, until its next press.
    QObject* refusedClick_ = nullptr;
};

} // namespace vm
