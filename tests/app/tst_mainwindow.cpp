#include "ConvertTestSupport.h"
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "convert/DelayEntry.h"
#include "fs/Paths.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/ErrorTrap.h"
#include "platform/QtDesktop.h"
#include "platform/Twips.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace vm;

namespace {

const QString LoadLocation = QStringLiteral("in Kestrowin2021/08/31.Form1.Form_Load ");
const QString FolderLocation = QStringLiteral("in Kestrowin2021/08/31.Form1.PushButton2_Click ");
const QStringList PanelKeys{"Text2",   "Delay",   "Option1",      "Option2",
                            "Option3", "Option4", "LastFolderDot"};

using Stored = QList<QPair<QString, QString>>;

// Records every step that a trap starts ("132S" for a step, "104T" for a test) and fails
// those named in `failing` ("108T" every time, "108T#2" only the second time).
struct StepScript {
    QStringList trace;
    QStringList failing;
    QString only; // the location whose steps count; others pass untouched
    void install() {
        ErrorTrap::setProbe([this](const QString& location, int step, ErrorTrap::ProbeKind kind) {
            if (!only.isEmpty() && location != only)
                return;
            const QString token =
                QString::number(step) + (kind == ErrorTrap::ProbeKind::Test ? "T" : "S");
            trace << token;
            const QString nth = token + "#" + QString::number(trace.count(token));
            if (failing.contains(token) || failing.contains(nth))
                throw Failure(QStringLiteral("Injected failure"));
        });
    }
};

// A main window on a store of its own, in a temporary application folder.
struct Fixture {
    QTemporaryDir dir;
    test::ScriptedDesktop desktop;
    std::unique_ptr<test::RecordingSettings> store;
    std::unique_ptr<MainWindow> window;

    explicit Fixture(const Stored& stored = {}, const QString& storeFile = {},
                     const ProductInfo& product = {}) {
        QDir().mkpath(dir.filePath("app"));
        SetApplicationFolder(dir.filePath("app"));
        store = std::make_unique<test::RecordingSettings>(
            storeFile.isEmpty() ? dir.filePath("store/s.conf") : storeFile);
        for (const auto& [k, v] : stored)
            store->SettingsStore::writeSetting(k, v); // not logged
        window = std::make_unique<MainWindow>(desktop, *store, product);
    }
    MainWindow& w() { return *window; }
    void load() { window->Form_Load(); }
    // Loads and shows the window; true once it is the active window.
    bool showLoaded() {
        load();
        window->show();
        return QTest::qWaitForWindowActive(window.get());
    }
    // The texts of every box shown, in order.
    QStringList boxTexts() const {
        QStringList out;
        for (const test::Box& b : desktop.boxes)
            out << b.text;
        return out;
    }
    QStringList panelWrites() const { return store->writesOf(PanelKeys); }
    QString stored(const QString& key) const { return store->readSetting(key, "<absent>"); }
    // The numbers of the steps that the error boxes name.
    QList<int> reportedLines() const {
        QList<int> out;
        for (const test::Box& b : desktop.boxes)
            if (b.title == "Application Error") {
                const qsizetype at = b.text.indexOf("at line ");
                out << b.text.mid(at + 8, b.text.indexOf('\r', at) - at - 8).toInt();
            }
        return out;
    }
};

// Puts the caret in the delay box, as a click there does, and gives it the text.
void EnterDelay(MainWindow& w, const QString& text) {
    test::Text1(w)->setFocus(Qt::MouseFocusReason);
    test::Text1(w)->setText(text);
}

QString DesktopFolder() {
    return GetDesktopFolder();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init() { SetApplicationTitle(QStringLiteral("Velmarrow")); }
    void cleanup() {
        ErrorTrap::setProbe({});
        SetApplicationFolder({});
    }

    // --- Layout -----------------------------------------------------------------------

    // The form is laid out in twips; the window converts them at the screen's logical dpi.
    void twipsBecomePixelsAtTheScreensDpi_data() {
        QTest::addColumn<int>("twips");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::newRow("120 at 96") << 120 << 96.0 << 8;
        QTest::newRow("7800 at 96") << 7800 << 96.0 << 520;
        QTest::newRow("7800 at 144") << 7800 << 144.0 << 780;
        QTest::newRow("405 at 120") << 405 << 120.0 << 34;
        QTest::newRow("7000 at 96") << 7000 << 96.0 << 467;
    }
    void twipsBecomePixelsAtTheScreensDpi() {
        QFETCH(int, twips);
        QFETCH(double, dpi);
        QFETCH(int, pixels);
        QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    }

    void everyControlHasItsPlaceAndCaption_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QRect>("twips");
        auto row = [](const char* n, const char* c, const char* parent, int l, int t, int w,
                      int h) {
            QTest::newRow(n) << QString(n) << QString(c) << QString(parent) << QRect(l, t, w, h);
        };
        row("PushButton1", "Help", "", 120, 120, 7785, 390);
        row("ListView1", "", "", 120, 630, 7800, 2535);
        row("PushButton3", "Add JPG File(s)", "", 120, 3250, 3840, 405);
        row("PushButton4", "Add All JPG File(s) In Folder", "", 4080, 3250, 3840, 405);
        row("PushButton6", "Clear List", "", 120, 3760, 3840, 405);
        row("PushButton7", "Load Sample/Example Files", "", 4080, 3760, 3840, 405);
        row("Frame1", "Many To One vs. One To One", "", 120, 4230, 7800, 1530);
        row("Option1", "Convert many JPG files to one animated SWF file (many to one)", "Frame1",
            240, 300, 6375, 255);
        row("Label1", "Delay between images (in seconds):", "Frame1", 600, 705, 3060, 225);
        row("Text1", "", "Frame1", 3840, 650, 735, 345);
        row("PushButton8", "Movie Options...", "Frame1", 5040, 620, 2640, 405);
        row("Option2", "Convert each JPG file into a SWF file (one to one)", "Frame1", 240, 1100,
            5415, 270);
        row("Frame5", "Save Option", "", 120, 5810, 7800, 1815);
        row("Option3", "Save results to this folder:", "Frame5", 240, 300, 3615, 255);
        row("Frame2", "", "Frame5", 480, 510, 6840, 825);
        row("Text2", "", "Frame2", 240, 300, 5670, 345);
        row("PushButton2", "...", "Frame2", 6000, 300, 600, 345);
        row("Option4", "Save results in folder of original file", "Frame5", 240, 1410, 3615, 255);
        row("PushButton5", "Start Converting", "", 120, 7740, 7800, 405);
        row("ProgressBar1", "Progress Bar", "", 120, 8260, 7800, 405);
    }
    void everyControlHasItsPlaceAndCaption() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, container);
        QFETCH(QRect, twips);
        Fixture f;
        MainWindow& w = f.w();
        QWidget* c = test::Find(w, name);
        const double dpi = w.screen()->logicalDotsPerInch();
        const QRect expected(TwipsToPixels(twips.x(), dpi), TwipsToPixels(twips.y(), dpi),
                             TwipsToPixels(twips.width(), dpi), TwipsToPixels(twips.height(), dpi));
        QCOMPARE(c->geometry(), expected);
        QCOMPARE(c->parentWidget(),
                 container.isEmpty() ? w.form().surface() : test::Find(w, container));
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            shown = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            shown = g->title();
        else if (auto* l = qobject_cast<QLabel*>(c))
            shown = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c))
            shown = e->text();
        else if (auto* p = qobject_cast<ProgressBar*>(c))
            shown = p->caption();
        // The caption as shown: the '&' that marks the access key is not drawn.
        shown.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
        QCOMPARE(shown, caption);
        // Arial, or the metric-compatible face that stands in for it.
        const QString family = QFontInfo(c->font()).family();
        QVERIFY2(family == "Arial" || family == "Liberation Sans", qPrintable(family));
    }

    void windowHasItsSizeAndStartState() {
        Fixture f;
        MainWindow& w = f.w();
        const double dpi = w.screen()->logicalDotsPerInch();
        QCOMPARE(w.size(), QSize(TwipsToPixels(8040, dpi), TwipsToPixels(8790, dpi)));
        QVERIFY(test::Option1(w)->isChecked());
        QVERIFY(!test::Option2(w)->isChecked());
        QVERIFY(test::Option3(w)->isChecked());
        QVERIFY(!test::Option4(w)->isChecked());
        QVERIFY(test::Text1(w)->text().isEmpty());
        QVERIFY(test::Text2(w)->text().isEmpty());
        QVERIFY(f.store->writes.isEmpty()); // building the window writes nothing
    }

    void framesCarryTheirCaptionOnTheTopLine() {
        Fixture f;
        MainWindow& w = f.w();
        for (QGroupBox* frame : {test::Frame1(w), test::Frame5(w), test::Frame2(w)}) {
            const QImage img = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb line = frame->palette().color(QPalette::Mid).rgb();
            // The border's right and bottom lines, wherever the style puts them.
            int right = img.width() - 1;
            while (right > 0 && img.pixel(right, img.height() / 2) != line)
                --right;
            int top = 0;
            while (top < img.height() && img.pixel(0, top) != line)
                ++top;
            QVERIFY2(top < img.height(), qPrintable(frame->objectName() + " has no border"));
            int bottom = img.height() - 1;
            while (bottom > 0 && img.pixel(img.width() / 2, bottom) != line)
                --bottom;
            for (int y = top; y <= bottom; ++y)
                QVERIFY(img.pixel(0, y) == line && img.pixel(right, y) == line);
            if (frame->title().isEmpty()) {
                QCOMPARE(top, 0);
                continue;
            }
            // The top line runs through the caption's middle, not above it, and stops on
            // both sides of it: the caption is not crossed by the left line either.
            const QFontMetrics fm(frame->font());
            QVERIFY2(top > 0 && top < fm.height(), qPrintable(QString::number(top)));
            QCOMPARE(img.pixel(1, top), line);
            QCOMPARE(img.pixel(right - 1, top), line);
            const int captionWidth = fm.horizontalAdvance(frame->title());
            int gap = 0;
            for (int x = 2; x < 2 + captionWidth; ++x)
                gap += img.pixel(x, top) != line;
            QVERIFY2(gap > captionWidth / 2, qPrintable(QString::number(gap)));
        }
    }

    void progressBarDrawsItsTextInsideTheBar_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("leftAligned");
        QTest::newRow("fusion idle") << "Fusion" << 0 << false;
        QTest::newRow("windows idle") << "Windows" << 0 << false;
        QTest::newRow("fusion half") << "Fusion" << 50 << false;
        QTest::newRow("windows half") << "Windows" << 50 << false;
        // Styles that would put a left-aligned text beside the bar.
        QTest::newRow("windows left") << "Windows" << 50 << true;
        QTest::newRow("fusion left") << "Fusion" << 0 << true;
    }
    void progressBarDrawsItsTextInsideTheBar() {
        QFETCH(QString, style);
        QFETCH(int, percent);
        QFETCH(bool, leftAligned);
        std::unique_ptr<QStyle> s(QStyleFactory::create(style));
        QVERIFY(s);
        ProgressBar bar;
        bar.setStyle(s.get());
        bar.resize(520, 27);
        bar.setProgress(percent);
        if (leftAligned)
            bar.setAlignment(Qt::AlignLeft);
        auto shot = [&](const QString& caption) {
            bar.setCaption(caption);
            return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        const QImage with = shot(QStringLiteral("Progress Bar"));
        const QImage without = shot(QString());
        QRect text;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    text |= QRect(x, y, 1, 1);
        QVERIFY2(!text.isEmpty(), "the caption is not drawn");
        // Centred in the bar, well inside its edges.
        QVERIFY2(std::abs(text.center().x() - 260) <= 6,
                 qPrintable(QString::number(text.center().x())));
        QVERIFY2(std::abs(text.center().y() - 13) <= 3,
                 qPrintable(QString::number(text.center().y())));
        QVERIFY(text.width() < 200);
        QCOMPARE(bar.text(), QString());
    }

    // --- Start-up ---------------------------------------------------------------------

    void firstStartFillsThePanelWithDefaults() {
        Fixture f;
        StepScript steps;
        steps.only = LoadLocation;
        steps.install();
        f.load();
        MainWindow& w = f.w();
        QVERIFY2(f.desktop.boxes.isEmpty(), qPrintable(f.desktop.messages().join("|")));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmarrow Software"));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Velmarrow"));
        QVERIFY(!w.windowIcon().isNull());
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(16, 16)));
        QVERIFY(w.windowIcon().availableSizes().contains(QSize(256, 256)));
        QCOMPARE(test::Text2(w)->text(), DesktopFolder());
        QVERIFY(test::Text2(w)->text().endsWith('/'));
        QCOMPARE(test::Text1(w)->text(), QStringLiteral("1"));
        QVERIFY(test::Option1(w)->isChecked() && !test::Option2(w)->isChecked());
        QVERIFY(test::Option3(w)->isChecked() && !test::Option4(w)->isChecked());
        QVERIFY(test::Frame2(w)->isEnabled());
        QCOMPARE(f.panelWrites(), (QStringList{"Text2=" + DesktopFolder(), "Delay=1"}));
        QCOMPARE(f.stored("Text2"), DesktopFolder());
        QCOMPARE(f.stored("Delay"), QStringLiteral("1"));
        QCOMPARE(w.fileList().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("JPG File(s)"));
        QCOMPARE(test::ListView1(w)->columnWidth(0),
                 TwipsToPixels(7000, w.screen()->logicalDotsPerInch()));
        QVERIFY(f.desktop.opened.isEmpty());
        QVERIFY(f.desktop.loadedCursor.isEmpty());
        // Every step in its order; the record is built at both tries while it stays empty.
        QCOMPARE(steps.trace,
                 (QStringList{"100S", "102S", "102S", "102S", "104T", "108S", "108T",
                              "108T", "108S", "126T", "126S", "128S", "130S", "132S",
                              "134S", "136S", "138S", "140S", "142S", "144T", "146S"}));
    }

    void startUpReadsTheStore_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("options"); // selected options, "1..4"
        QTest::addColumn<bool>("frame2");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QList<int>>("lines");
        const QString d = DesktopFolder();
        const Stored base{{"Text2", "/out/"}, {"Delay", "2.5"}};
        auto with = [&](Stored extra) {
            Stored s = base;
            s += extra;
            return s;
        };
        const QStringList fill{"Text2=/out/", "Delay=2.5"};
        QTest::newRow("stored folder and delay") << base << "13" << true << fill << QList<int>{};
        QTest::newRow("save beside the originals")
            << with({{"Option3", "False"}, {"Option4", "True"}}) << "14" << false
            << fill + QStringList{"Option3=False", "Option4=True"} << QList<int>{};
        QTest::newRow("both modes true: the second wins")
            << with({{"Option1", "True"}, {"Option2", "True"}}) << "23" << true
            << fill + QStringList{"Option1=False", "Option2=True"} << QList<int>{};
        QTest::newRow("both modes false: none")
            << with({{"Option1", "False"}, {"Option2", "False"}}) << "3" << true << fill
            << QList<int>{};
        QTest::newRow("both save options false: none, frame off")
            << with({{"Option3", "False"}, {"Option4", "False"}}) << "1" << false << fill
            << QList<int>{};
        QTest::newRow("numbers as truth values")
            << with({{"Option1", "0"}, {"Option2", "-1"}}) << "23" << true
            << fill + QStringList{"Option1=False", "Option2=True"} << QList<int>{};
        QTest::newRow("Option2 holds a word")
            << with({{"Option2", "yes"}}) << "13" << true << fill << QList<int>{138};
        QTest::newRow("every option holds a word")
            << with({{"Option1", "x"}, {"Option2", "y"}, {"Option3", "z"}, {"Option4", "w"}})
            << "13" << true << fill << QList<int>{136, 138, 140, 142};
        QTest::newRow("empty folder stays empty") << Stored{{"Text2", ""}, {"Delay", "1"}} << "13"
                                                  << true << QStringList{"Delay=1"} << QList<int>{};
        QTest::newRow("letters as delay, shown without a word")
            << Stored{{"Delay", "abc"}} << "13" << true << QStringList{"Text2=" + d, "Delay=abc"}
            << QList<int>{};
    }
    void startUpReadsTheStore() {
        QFETCH(Stored, stored);
        QFETCH(QString, options);
        QFETCH(bool, frame2);
        QFETCH(QStringList, writes);
        QFETCH(QList<int>, lines);
        Fixture f(stored);
        f.load();
        MainWindow& w = f.w();
        QString selected;
        for (auto [n, o] : {std::pair{'1', test::Option1(w)},
                            {'2', test::Option2(w)},
                            {'3', test::Option3(w)},
                            {'4', test::Option4(w)}})
            if (o->isChecked())
                selected += n;
        QCOMPARE(selected, options);
        QCOMPARE(test::Frame2(w)->isEnabled(), frame2);
        QCOMPARE(test::Text2(w)->isEnabled(), frame2);
        QCOMPARE(test::PushButton2(w)->isEnabled(), frame2);
        QCOMPARE(f.panelWrites(), writes);
        QCOMPARE(f.reportedLines(), lines);
        for (const test::Box& b : f.desktop.boxes) {
            QCOMPARE(b.text, ErrorTrap::message("Type mismatch", LoadLocation, lines.first()));
            lines.removeFirst();
            QCOMPARE(b.icon, BoxIcon::Exclamation);
        }
        QCOMPARE(test::Text1(w)->text(), f.stored("Delay"));
    }

    void aGroupLeftEmptyIsExclusiveAgainForTheUser() {
        Fixture f(Stored{{"Option1", "False"}, {"Option2", "False"}});
        f.load();
        MainWindow& w = f.w();
        QVERIFY(!test::Option1(w)->isChecked() && !test::Option2(w)->isChecked());
        QTest::mouseClick(test::Option2(w), Qt::LeftButton);
        QVERIFY(test::Option2(w)->isChecked());
        QTest::mouseClick(test::Option1(w), Qt::LeftButton);
        QVERIFY(test::Option1(w)->isChecked() && !test::Option2(w)->isChecked());
        QCOMPARE(f.panelWrites(),
                 (QStringList{"Text2=" + DesktopFolder(), "Delay=1", "Option1=False",
                              "Option2=True", "Option1=True", "Option2=False"}));
    }

    void titleRule_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("title"); // "!" for a failure
        QTest::newRow("ours") << "Velmarrow Software"
                              << "Velmarrow";
        QTest::newRow("last word always goes") << "Ab Cd Ef Gh Ij"
                                               << "Ab Cd Ef Gh";
        QTest::newRow("first four of five words")
            << "Aaaaaaaaa Bbbbbbbbb Ccccccccc Ddddddddd Eeeeeeeee"
            << "Aaaaaaaaa Bbbbbbbbb Ccccccccc Ddddddddd";
        QTest::newRow("cut again while over 40")
            << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc Dddddddddd Eeeee"
            << "Aaaaaaaaaa Bbbbbbbbbb Cccccccccc";
        QTest::newRow("exactly 40 after the cut") << QString(40, 'x') + " tail" << QString(40, 'x');
        QTest::newRow("41 after the cut") << "a " + QString(39, 'y') + " tail"
                                          << "a";
        QTest::newRow("no blank") << "Velmarrow"
                                  << "!";
        QTest::newRow("long first word") << QString(45, 'z') + " two"
                                         << "!";
        QTest::newRow("trailing blank") << "Velmarrow "
                                        << "Velmarrow";
    }
    void titleRule() {
        QFETCH(QString, product);
        QFETCH(QString, title);
        if (title == "!")
            QVERIFY_THROWS_EXCEPTION(Failure, TitleFromProductName(product));
        else
            QCOMPARE(TitleFromProductName(product), title);
    }

    void aProductNameWithoutBlankFailsOnlyTheApplicationTitle() {
        ProductInfo product;
        product.name = QStringLiteral("Velmarrow");
        Fixture f({}, {}, product);
        SetApplicationTitle(QStringLiteral("Previous"));
        f.load();
        QCOMPARE(f.reportedLines(), QList<int>{102});
        QCOMPARE(f.desktop.boxes[0].text,
                 ErrorTrap::message("Invalid procedure call or argument", LoadLocation, 102));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Previous"));
        QCOMPARE(f.w().windowTitle(), QStringLiteral("Velmarrow"));
        QCOMPARE(test::Text1(f.w())->text(), QStringLiteral("1")); // start-up went on
    }

    void handCursor_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("loadFails");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("no cursor file") << false << false << "" << false << QList<int>{};
        QTest::newRow("cursor file") << true << false << "" << true << QList<int>{};
        QTest::newRow("load fails") << true << true << "" << false << QList<int>{106};
        QTest::newRow("failed test goes on with the load")
            << false << false << "104T" << true << QList<int>{104};
    }
    void handCursor() {
        QFETCH(bool, file);
        QFETCH(bool, loadFails);
        QFETCH(QString, failing);
        QFETCH(bool, loaded);
        QFETCH(QList<int>, lines);
        Fixture f;
        const QString cursor = f.dir.filePath("app/HAND-M.CUR");
        if (file)
            test::WriteFile(cursor, "cursor");
        f.desktop.cursorLoadFails = loadFails;
        StepScript steps;
        steps.only = LoadLocation;
        steps.failing = QStringList{failing};
        steps.install();
        f.load();
        QCOMPARE(f.desktop.loadedCursor, loaded ? cursor : QString());
        QCOMPARE(f.reportedLines(), lines);
        QCOMPARE(test::Text1(f.w())->text(), QStringLiteral("1"));
    }

    void homePageOnADrawOfSeven_data() {
        QTest::addColumn<double>("uniform");
        QTest::addColumn<QString>("homePage"); // "BUILT": the one this build holds
        QTest::addColumn<bool>("opens");
        QTest::newRow("0.06 draws 7") << 0.06 << "BUILT" << true;
        QTest::newRow("0.0699 draws 7") << 0.0699 << "BUILT" << true;
        QTest::newRow("0.07 draws 8") << 0.07 << "BUILT" << false;
        QTest::newRow("0.0599 draws 6") << 0.0599 << "BUILT" << false;
        QTest::newRow("0 draws 1") << 0.0 << "BUILT" << false;
        QTest::newRow("0.99 draws 100") << 0.99 << "BUILT" << false;
        QTest::newRow("7 with another home page")
            << 0.06 << "https://velmarrow.example.org/" << true;
        QTest::newRow("7 without a home page") << 0.06 << "" << false;
    }
    void homePageOnADrawOfSeven() {
        QFETCH(double, uniform);
        QFETCH(QString, homePage);
        QFETCH(bool, opens);
        ProductInfo product;
        QCOMPARE(product.homePage, QString::fromLatin1(config::HomePage));
        if (homePage != "BUILT")
            product.homePage = homePage;
        Fixture f({}, {}, product);
        f.desktop.randomValues.enqueue(uniform);
        f.load();
        const QStringList expected{"\"" + product.homePage + "\""};
        QCOMPARE(f.desktop.opened, opens ? expected : QStringList());
        QVERIFY(f.desktop.boxes.isEmpty());
        // Start-up went on to its end either way.
        QCOMPARE(f.stored("Delay"), QStringLiteral("1"));
    }

    void drawRange() {
        QCOMPARE(DrawOneToHundred(0.0), 1);
        QCOMPARE(DrawOneToHundred(0.999999), 100);
        QCOMPARE(DrawOneToHundred(0.5), 51);
    }

    void aSampleRecordIsNotBuiltAgain() {
        const QString record = QStringLiteral(u"\u00d8\u00e1|\u007f");
        Fixture f(Stored{{"Snapshot", record}});
        StepScript steps;
        steps.only = LoadLocation;
        steps.install();
        f.load();
        QCOMPARE(steps.trace.mid(5, 5), (QStringList{"108S", "108T", "108T", "126T", "128S"}));
        QCOMPARE(f.stored("Snapshot"), record);
        QVERIFY(!f.store->writes.join('|').contains("Snapshot"));
    }

    void aFailedRecordTestGoesOnWithTheBuild_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("line");
        // No samples in this application folder: the record built at step 108 is empty, so
        // step 126 builds it once more.
        QTest::newRow("step 108") << "108T#2" << QStringList{"108T", "108T", "108S", "126T", "126S"}
                                  << 108;
        QTest::newRow("step 126") << "126T" << QStringList{"108T", "108T", "126T", "126S", "128S"}
                                  << 126;
    }
    void aFailedRecordTestGoesOnWithTheBuild() {
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        QFETCH(int, line);
        Fixture f(Stored{{"Snapshot", "stored"}});
        StepScript steps;
        steps.only = LoadLocation;
        steps.failing = {failing};
        steps.install();
        f.load();
        QCOMPARE(steps.trace.mid(6, 5), expected);
        QCOMPARE(f.reportedLines(), QList<int>{line});
    }

    void aFailedFrameTestEnablesTheFrame() {
        Fixture f(Stored{{"Option3", "False"}, {"Option4", "True"}});
        StepScript steps;
        steps.only = LoadLocation;
        steps.failing = {"144T"};
        steps.install();
        f.load();
        QCOMPARE(f.reportedLines(), QList<int>{144});
        QVERIFY(test::Frame2(f.w())->isEnabled());
        QCOMPARE(steps.trace.mid(steps.trace.size() - 2), (QStringList{"144T", "146S"}));
    }

    void aFailingStepShowsOneBoxAndStartUpGoesOn_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("line");
        QTest::newRow("skin") << "100S" << 100;
        QTest::newRow("caption") << "102S#1" << 102;
        QTest::newRow("column") << "128S" << 128;
        QTest::newRow("column width") << "130S" << 130;
        QTest::newRow("output folder") << "132S" << 132;
        QTest::newRow("delay") << "134S" << 134;
        QTest::newRow("Option1") << "136S" << 136;
        QTest::newRow("Option4") << "142S" << 142;
        QTest::newRow("enable frame") << "146S" << 146;
    }
    void aFailingStepShowsOneBoxAndStartUpGoesOn() {
        QFETCH(QString, failing);
        QFETCH(int, line);
        Fixture f;
        StepScript steps;
        steps.only = LoadLocation;
        steps.failing = {failing};
        steps.install();
        f.load();
        QCOMPARE(f.desktop.boxes.size(), 1);
        const test::Box& b = f.desktop.boxes[0];
        QCOMPARE(b.title, QStringLiteral("Application Error"));
        QCOMPARE(b.icon, BoxIcon::Exclamation);
        QCOMPARE(b.kind, test::Box::Ok);
        QCOMPARE(b.text,
                 QStringLiteral("Injected failure\r\nin Kestrowin2021/08/31.Form1.Form_Load "
                                "at line %1\r\rPlease email screenshot of this message to "
                                "support@marrowind.example")
                     .arg(line));
        QCOMPARE(steps.trace.last(), QStringLiteral("146S")); // start-up reached its end
        // The steps after the failed one took effect.
        if (line < 134)
            QCOMPARE(test::Text1(f.w())->text(), QStringLiteral("1"));
        if (line == 132)
            QCOMPARE(test::Text2(f.w())->text(),
                     QString()); // keeps the empty text it was created with
        if (line == 102)
            QCOMPARE(ApplicationTitle(), QStringLiteral("Velmarrow"));
    }

    void aStoreThatCannotBeWrittenIsReportedOnceByTheStepThatWrote() {
        QTemporaryDir dir;
        const QString blocker = test::WriteFile(dir.filePath("blocker"), "x");
        Fixture f({}, blocker + "/Marrowind/Velmarrow Software.conf");
        f.load();
        // The sample record's write (step 108) is the first to fail and the only one told;
        // the record's second try and both boxes' write-back are tried but not told again.
        QCOMPARE(f.reportedLines(), (QList<int>{108}));
        QVERIFY(f.desktop.boxes[0].text.startsWith("The setting Snapshot could not be saved"));
        QVERIFY(f.desktop.boxes[0].text.contains(LoadLocation + "at line 108\r\r"));
        QCOMPARE(f.store->writesOf(PanelKeys),
                 (QStringList{"Text2=" + DesktopFolder(), "Delay=1"}));
        // The program stays usable: clicks work and tell nothing more.
        f.desktop.clear();
        QTest::mouseClick(test::Option4(f.w()), Qt::LeftButton);
        QVERIFY(f.desktop.boxes.isEmpty());
        QVERIFY(!test::Frame2(f.w())->isEnabled()); // the panel itself still follows the click
        // Once a write has succeeded, the next failure is told again, once.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker + "/Marrowind"));
        QTest::mouseClick(test::Option3(f.w()), Qt::LeftButton);
        QVERIFY(f.desktop.boxes.isEmpty());
        QCOMPARE(f.stored("Option3"), QStringLiteral("True"));
        QVERIFY(QDir(blocker).removeRecursively());
        test::WriteFile(blocker, "x");
        QTest::mouseClick(test::Option4(f.w()), Qt::LeftButton);
        QCOMPARE(f.desktop.boxes.size(), 1);
        QVERIFY(f.desktop.boxes[0].text.startsWith("The setting Option3 could not be saved"));
        QVERIFY(f.desktop.boxes[0].text.contains(
            "\r\nin Kestrowin2021/08/31.Form1.Option4_Click at line 100\r\r"));
    }

    // A named pipe as the store holds nothing up: start-up tells it once, at the first read,
    // and the window opens with the defaults.
    void aStoreThatIsANamedPipeIsToldOnceAndStartUpGoesOn() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath("s.conf");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        Fixture f({}, pipe);
        f.load();
        QCOMPARE(f.reportedLines(), (QList<int>{108}));
        QVERIFY(
            f.desktop.boxes[0].text.startsWith("The settings store " + pipe +
                                               " is not a regular file; settings are neither read "
                                               "from it nor kept in it.\r\n" +
                                               LoadLocation + "at line 108\r\r"));
        QCOMPARE(test::Text1(f.w())->text(), QStringLiteral("1"));
        QVERIFY(test::Option1(f.w())->isChecked() && test::Option3(f.w())->isChecked());
    }

    // --- Options panel ----------------------------------------------------------------

    void saveOptionsSwitchTheFolderFrame() {
        Fixture f;
        f.load();
        MainWindow& w = f.w();
        f.store->writes.clear();
        QTest::mouseClick(test::Option4(w), Qt::LeftButton);
        QVERIFY(!test::Frame2(w)->isEnabled() && !test::Text2(w)->isEnabled() &&
                !test::PushButton2(w)->isEnabled());
        QCOMPARE(f.stored("Option3"), QStringLiteral("False"));
        QCOMPARE(f.stored("Option4"), QStringLiteral("True"));
        QTest::mouseClick(test::Option3(w), Qt::LeftButton);
        QVERIFY(test::Frame2(w)->isEnabled() && test::Text2(w)->isEnabled() &&
                test::PushButton2(w)->isEnabled());
        QCOMPARE(f.store->writes,
                 (QStringList{"Option3=False", "Option4=True", "Option3=True", "Option4=False"}));
    }

    void modeOptionsStoreTheirGroup() {
        Fixture f;
        f.load();
        MainWindow& w = f.w();
        f.store->writes.clear();
        QTest::mouseClick(test::Option2(w), Qt::LeftButton);
        QCOMPARE(f.store->writes, (QStringList{"Option1=False", "Option2=True"}));
        QVERIFY(test::Text1(w)->isEnabled()); // the delay box stays usable in both modes
        QTest::mouseClick(test::Option1(w), Qt::LeftButton);
        QCOMPARE(f.store->writes,
                 (QStringList{"Option1=False", "Option2=True", "Option1=True", "Option2=False"}));
    }

    void typingWritesEveryChange() {
        Fixture f(Stored{{"Delay", ""}});
        f.load();
        MainWindow& w = f.w();
        f.store->writes.clear();
        QTest::keyClicks(test::Text1(w), "2.5");
        QCOMPARE(f.store->writes, (QStringList{"Delay=2", "Delay=2.", "Delay=2.5"}));
        test::Text2(w)->clear();
        QTest::keyClicks(test::Text2(w), "/x");
        QCOMPARE(f.store->writesOf({"Text2"}), (QStringList{"Text2=", "Text2=/", "Text2=/x"}));
        QCOMPARE(f.stored("Text2"), QStringLiteral("/x"));
    }

    void leavingTheDelayBoxChecksIt_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complains");
        QTest::newRow("empty") << "en_US"
                               << "" << true;
        QTest::newRow("letters") << "en_US"
                                 << "abc" << true;
        QTest::newRow("point number") << "en_US"
                                      << "2.5" << false;
        QTest::newRow("negative passes here") << "en_US"
                                              << "-3" << false;
        QTest::newRow("comma number in German") << "de_DE"
                                                << "2,5" << false;
        QTest::newRow("comma number in English") << "en_US"
                                                 << "2,5" << false;
        QTest::newRow("point number in German") << "de_DE"
                                                << "0.5" << false;
        QTest::newRow("number, then letters") << "en_US"
                                              << "5abc" << true;
    }
    void leavingTheDelayBoxChecksIt() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, complains);
        QLocale::setDefault(QLocale(locale));
        Fixture f;
        QVERIFY(f.showLoaded());
        MainWindow& w = f.w();
        EnterDelay(w, text);
        f.store->writes.clear();
        QTest::keyClick(test::Text1(w), Qt::Key_Tab); // on to another control
        QTRY_COMPARE(f.desktop.boxes.size(), complains ? 1 : 0);
        QTest::qWait(20);
        QCOMPARE(f.desktop.boxes.size(), complains ? 1 : 0);
        if (complains) {
            const test::Box& b = f.desktop.boxes[0];
            QCOMPARE(b.text, QStringLiteral("Must be a numeric entry."));
            QCOMPARE(b.title, QStringLiteral("Velmarrow"));
            QCOMPARE(b.icon, BoxIcon::None);
            QTRY_VERIFY(test::Text1(w)->hasFocus());
        } else {
            QVERIFY(!test::Text1(w)->hasFocus());
        }
        QCOMPARE(test::Text1(w)->text(), text); // never changed
        QCOMPARE(f.stored("Delay"), text);
        QVERIFY(f.store->writes.isEmpty());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // "Start Converting" with the delay the store holds: 0,5 and 0.5 are half a second in
    // every locale; any other delay the run cannot use gets one plain box before any row is
    // shown, and nothing runs.
    void theDelayIsCheckedAtStart_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("message"); // empty: the movie is made at 2 images a second
        const QString notANumber = "The delay between images, \"%1\", is not a number of "
                                   "seconds. Please enter a delay such as 1 or 0.5.";
        const QString notAboveZero = "You must enter a delay greater than zero otherwise there "
                                     "will no time to \"see\" the results.";
        for (const char* locale : {"en_US", "de_DE"}) {
            auto row = [&](const char* delay, const QString& message) {
                QTest::addRow("%s [%s]", locale, delay) << locale << delay << message;
            };
            row("abc", notANumber.arg("abc"));
            row("5abc", notANumber.arg("5abc"));
            row("0", notAboveZero);
            row("-1", notAboveZero);
            row("1e-9", QString("A delay of 1e-9 seconds is too short for a movie.\r\rPlease "
                                "enter a delay from %1 to 4116582 seconds.")
                            .arg(QString(locale) == "de_DE" ? "0,0039" : "0.0039"));
            row("0,5", "");
            row("0.5", "");
        }
    }
    void theDelayIsCheckedAtStart() {
        QFETCH(QString, locale);
        QFETCH(QString, delay);
        QFETCH(QString, message);
        QLocale::setDefault(QLocale(locale));
        QTemporaryDir img, out;
        Fixture f(Stored{{"Delay", delay}, {"Text2", out.path() + "/"}});
        test::WriteConverter(f.dir.filePath("app"));
        QVERIFY(f.showLoaded());
        MainWindow& w = f.w();
        const QString a = test::WriteFile(img.filePath("a.jpg"), "JPEG");
        w.fileList().append(a);
        test::PushButton5(w)->click();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The box's own check lets pass exactly what the run reads as a number.
        QCOMPARE(ReadDelay(delay, QLocale(locale)).has_value(), !message.startsWith("The delay"));
        QCOMPARE(f.stored("Delay"), delay);
        const QList<QStringList> calls = test::ConverterCalls(f.dir.filePath("app"));
        if (message.isEmpty()) {
            const QString movie = out.filePath("output.swf");
            QCOMPARE(f.boxTexts(), QStringList{"Done.\r\rSWF file created: " + movie});
            QCOMPARE(calls, (QList<QStringList>{{"-r", "2", "--skip-bad", "-o", movie, "--", a}}));
            return;
        }
        QCOMPARE(f.boxTexts(), QStringList{message});
        QCOMPARE(f.desktop.boxes[0].title, QStringLiteral("Velmarrow"));
        QVERIFY(f.desktop.pointerHistory.isEmpty());
        QCOMPARE(test::ProgressBar1(w)->caption(), QString("Progress Bar"));
        QVERIFY(calls.isEmpty());
        QVERIFY(!w.busy().converting());
    }

    // "Play Movie" hands the movie just made to the player the window was given, if any.
    void theResultBoxPlaysTheMovieWithTheWindowsPlayer_data() {
        QTest::addColumn<bool>("player");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("played");
        QTest::newRow("play") << true << 0 << QStringList{"&Play Movie", "&Open Folder"} << true;
        QTest::newRow("OK") << true << -1 << QStringList{"&Play Movie", "&Open Folder"} << false;
        QTest::newRow("open folder")
            << true << 1 << QStringList{"&Play Movie", "&Open Folder"} << false;
        QTest::newRow("no player") << false << -1 << QStringList{"&Open Folder"} << false;
    }
    void theResultBoxPlaysTheMovieWithTheWindowsPlayer() {
        QFETCH(bool, player);
        QFETCH(int, pressed);
        QFETCH(QStringList, buttons);
        QFETCH(bool, played);
        QTemporaryDir img, out;
        Fixture f(Stored{{"Text2", out.path() + "/"}});
        test::WriteConverter(f.dir.filePath("app"));
        QStringList playedMovies;
        if (player)
            f.w().setMoviePlayer([&](const QString& movie) { playedMovies << movie; });
        QVERIFY(f.showLoaded());
        f.w().fileList().append(test::WriteFile(img.filePath("a.jpg"), "JPEG"));
        f.desktop.buttonAnswers << pressed;
        test::PushButton5(f.w())->click();
        const QString movie = out.filePath("output.swf");
        QCOMPARE(f.boxTexts(), QStringList{"Done.\r\rSWF file created: " + movie});
        QCOMPARE(f.desktop.boxes[0].buttons, buttons);
        QCOMPARE(playedMovies, played ? QStringList{movie} : QStringList{});
        QCOMPARE(f.desktop.shownInFolder,
                 pressed == 1 ? QList<QStringList>{{movie}} : QList<QStringList>{});
    }

    // A click on a push button moves the focus out of the delay box and clicks at once; the
    // box's message comes first, and a click that drew it is not acted on.
    void aClickOutOfTheDelayBoxIsCheckedFirst_data() {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("letters") << "abc" << QStringList{"Must be a numeric entry."};
        QTest::newRow("empty") << "" << QStringList{"Must be a numeric entry."};
        QTest::newRow("number") << "2" << QStringList{"No files added."};
    }
    void aClickOutOfTheDelayBoxIsCheckedFirst() {
        QFETCH(QString, delay);
        QFETCH(QStringList, boxes);
        Fixture f;
        QVERIFY(f.showLoaded());
        MainWindow& w = f.w();
        EnterDelay(w, delay);
        QTest::mouseClick(test::PushButton5(w), Qt::LeftButton); // "Start Converting", empty list
        QTest::qWait(50);
        QCOMPARE(f.boxTexts(), boxes);
        QCOMPARE(test::Text1(w)->hasFocus(), boxes.first().startsWith("Must"));
        // Once the entry is a number, the next click does its work.
        f.desktop.boxes.clear();
        test::Text1(w)->setText("3");
        QTest::mouseClick(test::PushButton5(w), Qt::LeftButton);
        QTRY_COMPARE(f.desktop.boxes.size(), 1);
        QCOMPARE(f.desktop.boxes[0].text, QStringLiteral("No files added."));
    }

    // The same for a click on an option or in the list: the message first, and the click
    // selects no option, writes no setting, removes or moves no row.
    void aClickOnAnOptionOrTheListIsCheckedFirst_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("delay");
        for (const char* t :
             {"Option2", "Option4", "list click", "list double-click", "list drag"}) {
            QTest::addRow("%s, letters", t) << t << "abc";
            QTest::addRow("%s, empty", t) << t << "";
            QTest::addRow("%s, number", t) << t << "2";
        }
    }
    void aClickOnAnOptionOrTheListIsCheckedFirst() {
        QFETCH(QString, target);
        QFETCH(QString, delay);
        const bool complains = delay != "2";
        Fixture f;
        QVERIFY(f.showLoaded());
        MainWindow& w = f.w();
        const QStringList rows{"/card/100/IMG_0001.JPG", "/card/101/IMG_0001.JPG", "/c.jpg"};
        for (const QString& r : rows)
            w.fileList().append(r);
        test::ListView1(w)->selectRow(0);
        EnterDelay(w, delay);
        f.store->writes.clear();
        QWidget* viewport = test::ListView1(w)->viewport();
        auto rowPoint = [&](int row) {
            return test::ListView1(w)->visualRect(w.fileList().index(row, 0)).center();
        };
        if (target == "Option2")
            QTest::mouseClick(test::Option2(w), Qt::LeftButton);
        else if (target == "Option4")
            QTest::mouseClick(test::Option4(w), Qt::LeftButton);
        else if (target == "list click")
            QTest::mouseClick(viewport, Qt::LeftButton, {}, rowPoint(1));
        else if (target == "list double-click")
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowPoint(1));
        else {
            QTest::mousePress(viewport, Qt::LeftButton, {}, rowPoint(1));
            QTest::mouseMove(viewport, rowPoint(2));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowPoint(2));
        }
        QTest::qWait(50);
        QCOMPARE(f.boxTexts(), complains ? QStringList{"Must be a numeric entry."} : QStringList{});
        QCOMPARE(test::Text1(w)->hasFocus(), complains);
        if (complains) {
            QVERIFY(test::Option1(w)->isChecked());
            QVERIFY(test::Option3(w)->isChecked());
            QVERIFY(f.store->writes.isEmpty());
            QCOMPARE(w.fileList().paths(), rows);
            QCOMPARE(test::ListView1(w)->selectedRow(), std::optional<int>(0));
            return;
        }
        // With a number the click does its work.
        if (target == "Option2")
            QVERIFY(test::Option2(w)->isChecked());
        else if (target == "Option4")
            QVERIFY(test::Option4(w)->isChecked());
        else if (target == "list click")
            QCOMPARE(test::ListView1(w)->selectedRow(), std::optional<int>(1));
        else if (target == "list double-click")
            QCOMPARE(w.fileList().paths(), (QStringList{rows[0], rows[2]}));
        else
            QCOMPARE(w.fileList().paths(), (QStringList{rows[0], rows[2], rows[1]}));
    }

    void theRealBoxReturnsTheFocusOnce() {
        QTemporaryDir dir;
        SetApplicationFolder(dir.path());
        QtDesktop desktop;
        SettingsStore store(dir.filePath("s.conf"));
        MainWindow w(desktop, store);
        desktop.setWindow(&w);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        EnterDelay(w, "abc");
        int boxes = 0;
        QString text;
        // Answers every box that opens, for as long as the test runs.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start();
        QTest::keyClick(test::Text1(w), Qt::Key_Tab);
        QTRY_COMPARE(boxes, 1);
        // The window itself takes the activation back: no window manager does it here, and
        // a leaving that nobody sees would go unchecked.
        QTRY_VERIFY(w.isActiveWindow());
        QTRY_VERIFY(test::Text1(w)->hasFocus());
        QTest::qWait(300);
        QCOMPARE(boxes, 1);
        QCOMPARE(text, QStringLiteral("Must be a numeric entry."));
        QVERIFY(test::Text1(w)->hasFocus());
        // Leaving again with the text unchanged complains again, each time.
        QTest::mouseClick(test::Option2(w), Qt::LeftButton);
        QTRY_COMPARE(boxes, 2);
        QTRY_VERIFY(w.isActiveWindow());
        QTRY_VERIFY(test::Text1(w)->hasFocus());
        test::Text1(w)->setText("4");
        QTest::keyClick(test::Text1(w), Qt::Key_Tab);
        QTest::qWait(100);
        QCOMPARE(boxes, 2);
        QVERIFY(!test::Text1(w)->hasFocus());
    }

    void theWindowLosingActivationIsNoLeaving() {
        Fixture f;
        QVERIFY(f.showLoaded());
        MainWindow& w = f.w();
        EnterDelay(w, "abc");
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(test::Text1(w), &out);
        QTest::qWait(30);
        QVERIFY(f.desktop.boxes.isEmpty());
    }

    // --- Output folder ----------------------------------------------------------------

    void choosingAnOutputFolder_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("lastFolder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out"
                                << "/data/Out/";
        QTest::newRow("folder given with separator") << "/data/Out/"
                                                     << "/data/Out"
                                                     << "/data/Out/";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        QTest::newRow("blanks and accents") << "/home/u/Mes films é"
                                            << "/home/u/Mes films é"
                                            << "/home/u/Mes films é/";
    }
    void choosingAnOutputFolder() {
        QFETCH(QString, answer);
        QFETCH(QString, lastFolder);
        QFETCH(QString, shown);
        Fixture f;
        f.load();
        MainWindow& w = f.w();
        f.store->writes.clear();
        f.desktop.folderAnswers.enqueue(answer);
        QTest::mouseClick(test::PushButton2(w), Qt::LeftButton);
        QCOMPARE(f.desktop.boxes.size(), 1);
        QCOMPARE(f.desktop.boxes[0].kind, test::Box::Folder);
        QCOMPARE(f.desktop.boxes[0].text, QStringLiteral("Please select folder:"));
        QCOMPARE(f.desktop.boxes[0].preset, QString()); // first use
        QCOMPARE(test::Text2(w)->text(), shown);
        QCOMPARE(f.store->writes, (QStringList{"LastFolderDot=" + lastFolder, "Text2=" + shown}));
    }

    void cancellingTheFolderDialogChangesNothing() {
        Fixture f(Stored{{"LastFolderDot", "/data/Old"}, {"Text2", "/data/Old/"}});
        f.load();
        f.store->writes.clear();
        f.desktop.folderAnswers.enqueue(QString());
        f.w().PushButton2_Click();
        QCOMPARE(f.desktop.boxes.size(), 1);
        QCOMPARE(f.desktop.boxes[0].preset, QStringLiteral("/data/Old"));
        QCOMPARE(test::Text2(f.w())->text(), QStringLiteral("/data/Old/"));
        QVERIFY(f.store->writes.isEmpty());
        QCOMPARE(f.stored("LastFolderDot"), QStringLiteral("/data/Old"));
    }

    void theNextChoiceStartsAtTheLastFolderAlsoAfterARestart() {
        QTemporaryDir dir;
        const QString file = dir.filePath("s.conf");
        {
            Fixture f({}, file);
            f.load();
            f.desktop.folderAnswers << "/data/A" << QString();
            f.w().PushButton2_Click();
            f.w().PushButton2_Click();
            QCOMPARE(f.desktop.boxes[1].preset, QStringLiteral("/data/A"));
        }
        Fixture again({}, file);
        again.load();
        QCOMPARE(test::Text2(again.w())->text(), QStringLiteral("/data/A/"));
        again.desktop.folderAnswers << QString();
        again.w().PushButton2_Click();
        QCOMPARE(again.desktop.boxes[0].preset, QStringLiteral("/data/A"));
    }

    void folderChoiceFailures_data() {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("emptiness test fails: goes on")
            << "102T"
            << ""
            << "/" << QStringList{"LastFolderDot=", "Text2=/"};
        QTest::newRow("separator test fails: appends")
            << "104T"
            << "/data/Out/"
            << "/data/Out/" << QStringList{"LastFolderDot=/data/Out", "Text2=/data/Out/"};
        QTest::newRow("storing fails: still shown")
            << "104S"
            << "/data/Out"
            << "/data/Out/" << QStringList{"Text2=/data/Out/"};
        QTest::newRow("dialog fails: nothing chosen") << "100S#2"
                                                      << "/data/Out"
                                                      << "/old/" << QStringList{};
    }
    void folderChoiceFailures() {
        QFETCH(QString, failing);
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QFETCH(QStringList, writes);
        Fixture f(Stored{{"Text2", "/old/"}});
        f.load();
        f.store->writes.clear();
        f.desktop.folderAnswers.enqueue(answer);
        StepScript steps;
        steps.only = FolderLocation;
        steps.failing = {failing};
        steps.install();
        f.w().PushButton2_Click();
        QCOMPARE(f.desktop.messages().size(), 1);
        QCOMPARE(f.desktop.messages()[0],
                 ErrorTrap::message("Injected failure", FolderLocation, failing.left(3).toInt()));
        QCOMPARE(test::Text2(f.w())->text(), shown);
        QCOMPARE(f.store->writes, writes);
    }

    // --- End --------------------------------------------------------------------------

    void closingTheWindowEndsTheProgramAtOnce_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("idle") << "--close-when-idle";
        QTest::newRow("in the middle of a wait") << "--close-during-wait";
    }
    void closingTheWindowEndsTheProgramAtOnce() {
        QFETCH(QString, mode);
        QTemporaryDir dir; // the child ends with _exit: its folder is kept here
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        child.start(QCoreApplication::applicationFilePath(), {mode, dir.path()});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("loaded"), out.constData());
        QVERIFY2(!out.contains("resumed"), out.constData());
        QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    }
};

namespace {

// The child of the closing tests: the real program's pieces, closed by a timer.
int CloseChild(const QString& mode, const QString& folder) {
    const QDir dir(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    SetApplicationFolder(folder);
    QtDesktop desktop;
    SettingsStore settings(dir.filePath("s.conf"));
    MainWindow window(desktop, settings);
    desktop.setWindow(&window);
    window.Form_Load();
    window.show();
    std::printf("loaded\n");
    std::fflush(stdout);
    QTimer::singleShot(200, &window, &QWidget::close);
    if (mode == "--close-during-wait") {
        desktop.idle(10000); // a handler waiting while the event loop runs
        std::printf("resumed\n");
        return 3;
    }
    QApplication::exec();
    std::printf("resumed\n");
    return 4;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]).startsWith("--close-"))
        return CloseChild(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mainwindow.moc"
