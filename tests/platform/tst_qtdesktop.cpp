#include "TestEnv.h"
#include "platform/ErrorTrap.h"
#include "platform/Failure.h"
#include "platform/QtDesktop.h"

#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <functional>

using namespace vm;

Q_DECLARE_METATYPE(vm::Answer)

namespace {

// Waits for the next modal dialog and hands it to the answer, which closes it.
// A dialog that is still open after its answer (a file dialog busy reading its folder may not
// take an accept yet, a failed check inside the answer leaves it open) is answered again, and
// after a second of that it is closed, so that a check fails instead of waiting for ever.
void WhenDialogOpens(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer(qApp); // gone with the program if no dialog comes
    timer->setInterval(10);
    auto answered = std::make_shared<QPointer<QWidget>>();
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (*tries > 0 && (!*answered || *answered != w || !w->isVisible())) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!w)
            return;
        *answered = w;
        if (++*tries > 100) {
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
            return;
        }
        answer(w);
    });
    timer->start();
}

// A cursor file: an icon file whose header says cursor and names the hot spot.
QByteArray CursorFile(int hotX, int hotY) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int i = 0; i < 32; ++i)
        img.setPixel(i, i, qRgba(0, 0, 0, 255));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "ico");
    if (!w.write(img))
        return {};
    QByteArray b = buf.data();
    b[2] = 2; // type: cursor
    b[10] = char(hotX);
    b[11] = 0;
    b[12] = char(hotY);
    b[13] = 0;
    return b;
}

// A file manager on the session bus that only notes what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;
    QStringList startupIds;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        shown << uris;
        startupIds << startupId;
    }
};

// Takes the addresses the desktop services open, in place of the desktop's handler.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A session bus of the test's own, with no service that it could start: the desktop's
// connection goes there whatever bus the machine runs.
class PrivateBus {
public:
    PrivateBus() {
        config_.setFileTemplate(QDir::tempPath() + QStringLiteral("/bus-XXXXXX.conf"));
        if (!config_.open())
            return;
        config_.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                      "<auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config_.flush();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config_.fileName()});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QTemporaryFile config_;
    QProcess daemon_;
    QString address_;
};

} // namespace

class TestQtDesktop : public QObject {
    Q_OBJECT
private slots:
    // The file dialog keeps its history in the user's settings: keep it out of the home.
    void initTestCase() { test::UseTemporarySettings(); }

    void displayTextTurnsEachBreakIntoOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\nb";
        QTest::newRow("CR") << "a\rb"
                            << "a\nb";
        QTest::newRow("two CR") << "a\r\rb"
                                << "a\n\nb";
        QTest::newRow("LF CR") << "a\n\rb"
                               << "a\n\nb";
        QTest::newRow("trap text") << "E\r\nin X at line 1\r\rPlease"
                                   << "E\nin X at line 1\n\nPlease";
        QTest::newRow("trailing blank kept") << "x \r"
                                             << "x \n";
    }
    void displayTextTurnsEachBreakIntoOneLine() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(QtDesktop::displayText(text), shown);
    }

    void okBoxShowsTitleTextAndIcon_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("expectedIcon");
        QTest::newRow("plain") << int(BoxIcon::None) << int(QMessageBox::NoIcon);
        QTest::newRow("exclamation") << int(BoxIcon::Exclamation) << int(QMessageBox::Warning);
    }
    void okBoxShowsTitleTextAndIcon() {
        QFETCH(int, icon);
        QFETCH(int, expectedIcon);
        QtDesktop d;
        QString text, title;
        int shownIcon = -1, buttons = -1;
        WhenDialogOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            shownIcon = box->icon();
            buttons = int(box->standardButtons());
            box->button(QMessageBox::Ok)->click();
        });
        d.messageBox(QStringLiteral("Must be a\r\nnumeric\rentry."), QStringLiteral("Velmarrow"),
                     BoxIcon(icon));
        QCOMPARE(text, QStringLiteral("Must be a\nnumeric\nentry."));
        QCOMPARE(title, QStringLiteral("Velmarrow"));
        QCOMPARE(shownIcon, expectedIcon);
        QCOMPARE(buttons, int(QMessageBox::Ok));
    }

    // A path may hold what looks like markup; the box shows it literally, breaks kept.
    void boxesShowTheirTextAsPlainText_data() {
        QTest::addColumn<bool>("question");
        QTest::newRow("OK box") << false;
        QTest::newRow("question") << true;
    }
    void boxesShowTheirTextAsPlainText() {
        QFETCH(bool, question);
        QtDesktop d;
        const QString path = QStringLiteral("/photos/<b>best</b> &amp; <i>more</i>.jpg");
        QString text;
        int format = -1, labelFormat = -1;
        QSize oneLine, shown;
        WhenDialogOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            format = box->textFormat();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                labelFormat = label->textFormat();
                shown = label->sizeHint();
                oneLine = QSize(0, label->fontMetrics().height());
            }
            box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        const QString message =
            path +
            QStringLiteral("\r\rwas not added because it has bad characters in the filename.");
        if (question)
            d.askYesNo(message, QStringLiteral("Velmarrow"), Answer::Yes);
        else
            d.messageBox(message, QStringLiteral("Velmarrow"));
        QCOMPARE(text, QtDesktop::displayText(message));
        QCOMPARE(format, int(Qt::PlainText));
        QCOMPARE(labelFormat, int(Qt::PlainText));
        // Drawn as plain text, the two breaks give at least three lines.
        QVERIFY(shown.height() >= 3 * oneLine.height());
    }

    // A click answers; Enter gives the preset answer, Escape No.
    void questionAnswersYesOrNo_data() {
        QTest::addColumn<Answer>("preset");
        QTest::addColumn<int>("key"); // 0: a click on the answer
        QTest::addColumn<bool>("yes");
        QTest::newRow("click yes") << Answer::No << 0 << true;
        QTest::newRow("click no") << Answer::Yes << 0 << false;
        QTest::newRow("enter, yes preset") << Answer::Yes << int(Qt::Key_Return) << true;
        QTest::newRow("enter, no preset") << Answer::No << int(Qt::Key_Return) << false;
        QTest::newRow("escape") << Answer::Yes << int(Qt::Key_Escape) << false;
    }
    void questionAnswersYesOrNo() {
        QFETCH(Answer, preset);
        QFETCH(int, key);
        QFETCH(bool, yes);
        QtDesktop d;
        int shownIcon = -1, buttons = -1;
        WhenDialogOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            shownIcon = box->icon();
            buttons = int(box->standardButtons());
            if (key != 0)
                QTest::keyClick(box, Qt::Key(key));
            else
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(d.askYesNo(QStringLiteral("Open?"), QStringLiteral("Velmarrow"), preset), yes);
        QCOMPARE(shownIcon, int(QMessageBox::NoIcon));
        QCOMPARE(buttons, int(QMessageBox::Yes | QMessageBox::No));
    }

    void inputBoxOffersThePresetAndCancelGivesEmpty() {
        QtDesktop d;
        QString preset;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QInputDialog*>(w);
            QVERIFY(dlg);
            preset = dlg->textValue();
            dlg->setTextValue(QStringLiteral("png"));
            dlg->accept();
        });
        QCOMPARE(d.inputBox(QStringLiteral("Extension?"), QStringLiteral("Velmarrow"),
                            QStringLiteral("jpg")),
                 QStringLiteral("png"));
        QCOMPARE(preset, QStringLiteral("jpg"));
        WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QCOMPARE(d.inputBox(QStringLiteral("Extension?"), QStringLiteral("Velmarrow"),
                            QStringLiteral("jpg")),
                 QString());
    }

    void ownDialogAnswersOkOrCancel_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void ownDialogAnswersOkOrCancel() {
        QFETCH(bool, accept);
        QtDesktop d;
        QDialog dialog;
        bool modal = false;
        WhenDialogOpens([&](QWidget* w) {
            modal = w == &dialog;
            accept ? dialog.accept() : dialog.reject();
        });
        QCOMPARE(d.runDialog(dialog), accept);
        QVERIFY(modal);
    }

    void colourDialogStartsAtTheColourAndCancelGivesNone() {
        QtDesktop d;
        QColor shown;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QColorDialog*>(w);
            QVERIFY(dlg);
            shown = dlg->currentColor();
            dlg->setCurrentColor(QColor(0x10, 0x20, 0x30));
            dlg->accept();
        });
        QCOMPARE(d.chooseColour(QColor(0xaa, 0xbb, 0xcc), QStringLiteral("Background")),
                 std::optional<QColor>(QColor(0x10, 0x20, 0x30)));
        QCOMPARE(shown, QColor(0xaa, 0xbb, 0xcc));
        WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QCOMPARE(d.chooseColour(Qt::red, QStringLiteral("Background")), std::nullopt);
    }

    void oneFileDialogOffersOneExistingFileInTheStartFolder() {
        QTemporaryDir dir;
        const QString song = test::WriteFile(dir.filePath(QStringLiteral("Lied 1.MP3")), "ID3");
        QtDesktop d;
        int mode = -1;
        QString folder;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            mode = dlg->fileMode();
            folder = dlg->directory().absolutePath();
            dlg->selectFile(song);
            // selectFile leaves the name box as it is while the box has the focus (a user may be
            // typing there), and on a busy machine the dialog has sometimes given it the focus
            // already: the name is typed, as a user would.
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QFileInfo(song).fileName());
            static_cast<QDialog*>(dlg)->accept();
        });
        QCOMPARE(
            d.openFile(QStringLiteral("Music"), QStringLiteral("Sound files (*.mp3)"), dir.path()),
            song);
        QCOMPARE(mode, int(QFileDialog::ExistingFile));
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QCOMPARE(
            d.openFile(QStringLiteral("Music"), QStringLiteral("Sound files (*.mp3)"), dir.path()),
            QString());
    }

    void folderDialogOpensWithTheStartFolderSelected() {
        QTemporaryDir dir;
        const QString start = dir.filePath(QStringLiteral("Out put"));
        QVERIFY(QDir().mkpath(start));
        QtDesktop d;
        QString title;
        bool dirsOnly = false;
        int mode = -1;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            title = dlg->windowTitle();
            mode = dlg->fileMode();
            dirsOnly = dlg->testOption(QFileDialog::ShowDirsOnly);
            static_cast<QDialog*>(dlg)->accept(); // the user chooses at once
        });
        const QString chosen = d.browseFolder(QStringLiteral("Please select folder:"), start);
        QCOMPARE(title, QStringLiteral("Please select folder:"));
        QCOMPARE(mode, int(QFileDialog::Directory));
        QVERIFY(dirsOnly);
        QCOMPARE(chosen, start);
    }

    void folderDialogCancelGivesEmpty() {
        QtDesktop d;
        WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QCOMPARE(d.browseFolder(QStringLiteral("Please select folder:"), QDir::tempPath()),
                 QString());
    }

    void folderDialogStartsAtHomeWhenTheStartFolderIsGone_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QStringLiteral("/no/such/folder/here");
        QTest::newRow("a file") << QCoreApplication::applicationFilePath();
    }
    void folderDialogStartsAtHomeWhenTheStartFolderIsGone() {
        QFETCH(QString, start);
        QtDesktop d;
        QString opened;
        int otherBoxes = 0;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            if (!dlg) {
                ++otherBoxes;
                qobject_cast<QDialog*>(w)->reject();
                return;
            }
            opened = dlg->directory().absolutePath();
            dlg->reject();
        });
        QCOMPARE(d.browseFolder(QStringLiteral("Please select folder:"), start), QString());
        QCOMPARE(otherBoxes, 0);
        QCOMPARE(opened, QDir::homePath());
    }

    void folderDialogAtTheRootGivesTheRoot() {
        QtDesktop d;
        WhenDialogOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
        QCOMPARE(d.browseFolder(QStringLiteral("Please select folder:"), QStringLiteral("/")),
                 QStringLiteral("/"));
    }

    void shellTargets_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("quoted web address")
            << "\"https://www.marrowind.example/\"" << QUrl("https://www.marrowind.example/");
        QTest::newRow("web search") << "https://www.google.com/search?as_q=flash+player"
                                    << QUrl("https://www.google.com/search?as_q=flash+player");
        QTest::newRow("mail") << "mailto:support@marrowind.example"
                              << QUrl("mailto:support@marrowind.example");
        QTest::newRow("quoted folder")
            << "\"/opt/velmarrow/Samples/\"" << QUrl::fromLocalFile("/opt/velmarrow/Samples/");
        QTest::newRow("folder with colon") << "/tmp/a:b/" << QUrl::fromLocalFile("/tmp/a:b/");
        QTest::newRow("folder with blanks")
            << "/tmp/My Pictures" << QUrl::fromLocalFile("/tmp/My Pictures");
    }
    void shellTargets() {
        QFETCH(QString, item);
        QFETCH(QUrl, url);
        QCOMPARE(QtDesktop::shellTarget(item), url);
    }

    void fileManagerUris_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("uri");
        QTest::newRow("plain") << "/tmp/output.swf"
                               << "file:///tmp/output.swf";
        QTest::newRow("blanks") << "/home/ann/My Movies/summer trip.swf"
                                << "file:///home/ann/My%20Movies/summer%20trip.swf";
        QTest::newRow("non-Latin") << "/tmp/Фото/日本.swf"
                                   << "file:///tmp/%D0%A4%D0%BE%D1%82%D0%BE/%E6%97%A5%E6%9C%AC.swf";
        QTest::newRow("hash, percent, question mark") << "/tmp/#1 100% sure?.swf"
                                                      << "file:///tmp/%231%20100%25%20sure%3F.swf";
        QTest::newRow("leading dash") << "/tmp/-o.swf"
                                      << "file:///tmp/-o.swf";
        QTest::newRow("relative") << "movie.swf"
                                  << QUrl::fromLocalFile(QDir::current().filePath("movie.swf"))
                                         .toString(QUrl::FullyEncoded);
    }
    void fileManagerUris() {
        QFETCH(QString, file);
        QFETCH(QString, uri);
        QCOMPARE(QtDesktop::fileManagerUris({file}), QStringList{uri});
    }

    // The file manager is asked to show the movies; where none answers, the folder opens.
    void showInFolderAsksTheFileManagerElseOpensTheFolder_data() {
        QTest::addColumn<bool>("fileManager");
        QTest::newRow("a file manager on the bus") << true;
        QTest::newRow("none") << false;
    }
    void showInFolderAsksTheFileManagerElseOpensTheFolder() {
        QFETCH(bool, fileManager);
        // The desktop's connection is made once, to the bus of the first call: ours.
        static PrivateBus bus;
        if (bus.address().isEmpty())
            QSKIP("dbus-daemon (package dbus) is needed");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QCOMPARE(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), bus.address());

        FakeFileManager manager;
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "file manager");
        if (fileManager) {
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                           &manager, QDBusConnection::ExportScriptableSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
        OpenedUrls opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        QTemporaryDir dir;
        const QStringList movies{dir.filePath("summer trip.swf"), dir.filePath("Фото #2.swf")};
        {
            QtDesktop d;
            d.showInFolder(movies);
            QTRY_VERIFY(!manager.shown.isEmpty() || !opened.urls.isEmpty());
            QTest::qWait(50); // nothing else follows
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (fileManager) {
            service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        }
        QDBusConnection::disconnectFromBus("file manager");
        if (fileManager) {
            QCOMPARE(manager.shown, QList<QStringList>{QtDesktop::fileManagerUris(movies)});
            QCOMPARE(manager.startupIds, QStringList{QString()});
            QVERIFY(opened.urls.isEmpty());
        } else {
            QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
        }
    }

    void boxWithButtonsSaysWhichWasPressed_data() {
        QTest::addColumn<QString>("press"); // a caption, or a key
        QTest::addColumn<QString>("details");
        QTest::addColumn<int>("pressed");
        QTest::newRow("OK") << "OK" << QString() << -1;
        QTest::newRow("first") << "&Play Movie" << QString() << 0;
        QTest::newRow("second") << "&Open Folder" << QString() << 1;
        QTest::newRow("Enter") << "Enter" << QString() << -1;
        QTest::newRow("Escape") << "Escape" << QString() << -1;
        QTest::newRow("second, with details") << "&Open Folder"
                                              << "a.jpg\nnot a JPEG file" << 1;
        QTest::newRow("Enter, with details") << "Enter"
                                             << "a.jpg\nnot a JPEG file" << -1;
    }
    void boxWithButtonsSaysWhichWasPressed() {
        QFETCH(QString, press);
        QFETCH(QString, details);
        QFETCH(int, pressed);
        QtDesktop d;
        QStringList captions;
        QString text;
        bool okIsDefault = false;
        WhenDialogOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            if (press == "Enter" || press == "Escape") {
                QTest::keyClick(box, press == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == press)
                    b->click();
        });
        const int answer =
            d.messageBoxWithButtons(QStringLiteral("Done.\r\rSWF file created: /tmp/output.swf"),
                                    QStringLiteral("Velmarrow"),
                                    {QStringLiteral("&Play Movie"), QStringLiteral("&Open Folder")},
                                    BoxIcon::None, details);
        QCOMPARE(answer, pressed);
        QCOMPARE(text, QStringLiteral("Done.\n\nSWF file created: /tmp/output.swf"));
        QVERIFY(okIsDefault);
        QVERIFY(captions.contains("&Play Movie"));
        QVERIFY(captions.contains("&Open Folder"));
        QCOMPARE(captions.size(), details.isEmpty() ? 3 : 4); // and OK, and "Show Details..."
    }

    void customPointerComesFromTheCursorFile() {
        QTemporaryDir dir;
        const QString cur =
            test::WriteFile(dir.filePath(QStringLiteral("HAND-M.CUR")), CursorFile(5, 7));
        QCOMPARE(QtDesktop::cursorHotSpot(cur, {32, 32}), QPoint(5, 7));
        QWidget window;
        QtDesktop d;
        d.setWindow(&window);
        d.loadCustomPointer(cur);
        QVERIFY(d.customPointer().has_value());
        QCOMPARE(d.customPointer()->hotSpot(), QPoint(5, 7));
        d.setPointer(Pointer::Custom);
        QCOMPARE(d.pointer(), Pointer::Custom);
        QCOMPARE(window.cursor().shape(), Qt::BitmapCursor);
        d.setPointer(Pointer::Wait);
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        d.setPointer(Pointer::Default);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    // The wait pointer shows over the whole window, over the controls with a pointer of
    // their own too (a text box, a list's rows), also one that sets its pointer while the
    // wait lasts; afterwards each has its own again, the last one it set. Another window
    // (a box, a preview) keeps its own.
    void waitPointerCoversEveryControl() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* list = new QTreeView(&window);
        list->viewport()->setCursor(Qt::ArrowCursor);
        auto* plain = new QLabel(&window);
        auto* other = new QWidget(&window, Qt::Window);
        other->setCursor(Qt::PointingHandCursor);
        QtDesktop d;
        d.setWindow(&window);
        QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);

        d.setPointer(Pointer::Wait);
        QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        QCOMPARE(edit->cursor().shape(), Qt::WaitCursor);
        QCOMPARE(list->viewport()->cursor().shape(), Qt::WaitCursor);
        QCOMPARE(plain->cursor().shape(), Qt::WaitCursor); // the window's
        QVERIFY(!plain->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(other->cursor().shape(), Qt::PointingHandCursor);
        // Set while the wait lasts: still the wait pointer, and kept for afterwards.
        list->viewport()->setCursor(Qt::OpenHandCursor);
        QCOMPARE(list->viewport()->cursor().shape(), Qt::WaitCursor);
        auto* late = new QLineEdit(&window);
        QCOMPARE(late->cursor().shape(), Qt::WaitCursor);
        d.setPointer(Pointer::Wait); // again: nothing changes
        QCOMPARE(edit->cursor().shape(), Qt::WaitCursor);

        d.setPointer(Pointer::Default);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(late->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(list->viewport()->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(!plain->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(other->cursor().shape(), Qt::PointingHandCursor);
        // Setting a pointer now changes nothing of the controls.
        edit->setCursor(Qt::CrossCursor);
        d.setPointer(Pointer::Custom);
        QCOMPARE(edit->cursor().shape(), Qt::CrossCursor);

        // A control that gives up its pointer during the wait shows the window's after it.
        d.setPointer(Pointer::Wait);
        list->viewport()->unsetCursor();
        QCOMPARE(list->viewport()->cursor().shape(), Qt::WaitCursor);
        delete late; // gone during the wait
        d.setPointer(Pointer::Default);
        QVERIFY(!list->viewport()->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(edit->cursor().shape(), Qt::CrossCursor);
    }

    void aBrokenCursorFileFailsTheLoad() {
        QTemporaryDir dir;
        const QString bad =
            test::WriteFile(dir.filePath(QStringLiteral("HAND-M.CUR")), "not a cursor");
        QtDesktop d;
        QVERIFY_THROWS_EXCEPTION(Failure, d.loadCustomPointer(bad));
        QVERIFY(!d.customPointer().has_value());
        QWidget window;
        d.setWindow(&window);
        d.setPointer(Pointer::Custom); // no image: the normal arrow
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    }

    void clockRandomAndIdle() {
        QtDesktop d;
        const double t0 = d.now();
        d.idle(50);
        const double t1 = d.now();
        QVERIFY2(t1 - t0 >= 0.045 && t1 - t0 < 5, qPrintable(QString::number(t1 - t0)));
        for (int i = 0; i < 1000; ++i) {
            const double r = d.random();
            QVERIFY(r >= 0 && r < 1);
        }
    }

    // Every wait of the real desktop lets other handlers run on their own account: a handler
    // that runs during the wait sees no trap, and the waiting step has its trap back after.
    void handlersRunDuringAWaitHaveNoTrap_data() {
        QTest::addColumn<int>("wait");
        QTest::newRow("processEvents") << 0;
        QTest::newRow("idle") << 1;
        QTest::newRow("idleUntil") << 2;
    }
    void handlersRunDuringAWaitHaveNoTrap() {
        QFETCH(int, wait);
        QtDesktop d;
        ErrorTrap trap(d, QStringLiteral("in Run "));
        bool ran = false;
        ErrorTrap* seen = &trap;
        ErrorTrap* after = nullptr;
        trap.run(130, [&] {
            QTimer::singleShot(0, [&] {
                ran = true;
                seen = ErrorTrap::active();
            });
            if (wait == 0)
                d.processEvents();
            else if (wait == 1)
                d.idle(50);
            else
                d.idleUntil(5000, [&] { return ran; });
            after = ErrorTrap::active();
        });
        QVERIFY(ran);
        QCOMPARE(seen, nullptr);
        QCOMPARE(after, &trap);
    }

    // --- Readable boxes and dialogs -------------------------------------------------------

    void boxesCanBeResizedAndShowTheirDetailsWhole_data() {
        QTest::addColumn<QString>("details");
        QTest::newRow("no details") << QString();
        // Ten lines of eighty characters, the widest a terminal shows.
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QString::number(i).repeated(8) + QStringLiteral("abcdefghij").repeated(7) +
                         QStringLiteral("WWWWWWWWWW").left(2);
        QTest::newRow("ten lines of eighty") << lines.join(QLatin1Char('\n'));
    }
    void boxesCanBeResizedAndShowTheirDetailsWhole() {
        QFETCH(QString, details);
        for (const QString& line : details.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QCOMPARE(line.size(), 80);
        QtDesktop d;
        QSize before, after, asked;
        int detailLines = -1, scrollDown = -1, scrollAcross = -1, detailHeightGrew = -1;
        bool fixed = true;
        WhenDialogOpens([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QTextEdit* text = box->findChild<QTextEdit*>();
            if (!details.isEmpty()) {
                QVERIFY(text);
                // "Show Details...", the one button that does not close the box.
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::ActionRole)
                        b->click();
                QTRY_VERIFY(text->isVisible());
            }
            QTest::qWait(20);
            QCoreApplication::processEvents();
            fixed = box->minimumSize() == box->maximumSize();
            const int detailHeight = text ? text->height() : 0;
            if (text) {
                detailLines = text->document()->lineCount();
                scrollDown = text->verticalScrollBar()->maximum();
                scrollAcross = text->horizontalScrollBar()->maximum();
            }
            before = box->size();
            asked = before + QSize(120, 90);
            box->resize(asked);
            QTest::qWait(20);
            after = box->size();
            if (text)
                detailHeightGrew = text->height() > detailHeight;
            box->button(QMessageBox::Ok)->click();
        });
        d.messageBox(QStringLiteral("Conversion failed."), QStringLiteral("Velmarrow"),
                     BoxIcon::None, details);
        QVERIFY(!fixed);
        QCOMPARE(after, asked);
        if (!details.isEmpty()) {
            QCOMPARE(detailLines, 10); // no line wrapped
            QCOMPARE(scrollDown, 0);
            QCOMPARE(scrollAcross, 0);
            QCOMPARE(detailHeightGrew, 1);
        }
    }

    void theFileDialogShowsWholeNamesSizesAndDates() {
        QTemporaryDir dir;
        const QStringList names{"IMG_20230714_153012_HDR at the lake.jpg", "IMG_0002.JPG",
                                "deb.jpg"};
        for (const QString& n : names)
            test::WriteFile(dir.filePath(n), QByteArray(2500000, 'x'));
        QtDesktop d;
        QSize size, screen;
        QStringList cut;
        int scrollAcross = -1;
        WhenDialogOpens([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            size = dlg->size();
            screen = dlg->screen()->availableGeometry().size();
            dlg->setDirectory(dir.path());
            auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view && view->isVisible());
            QAbstractItemModel* model = view->model();
            QTRY_COMPARE(model->rowCount(view->rootIndex()), names.size());
            QTest::qWait(200);
            const QFontMetrics fm(view->font());
            // Every cell's text fits its column, the icon and a margin beside it.
            for (int r = 0; r < names.size(); ++r)
                for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
                    const QString shown = model->index(r, c, view->rootIndex()).data().toString();
                    const int need = fm.horizontalAdvance(shown) + (c == 0 ? 20 : 0);
                    if (view->columnWidth(c) < need)
                        cut << QStringLiteral("%1 (%2 < %3)")
                                   .arg(shown)
                                   .arg(view->columnWidth(c))
                                   .arg(need);
                }
            scrollAcross = view->horizontalScrollBar()->maximum();
            dlg->reject();
        });
        d.openFiles(QStringLiteral("Add File(s)"), QStringLiteral("All JPEG (*.jpg *.jpeg)"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(", ")));
        QCOMPARE(scrollAcross, 0);
        QVERIFY2(size.width() >= 700 || size.width() >= screen.width() * 85 / 100,
                 qPrintable(QString::number(size.width())));
        QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
    }

    void eachDialogOpensAgainAtTheSizeTheUserGaveIt() {
        QtDesktop d;
        QSize files, folder;
        WhenDialogOpens([&](QWidget* w) {
            files = w->size();
            w->resize(files + QSize(-40, 50)); // the user's size
            qobject_cast<QDialog*>(w)->reject();
        });
        d.openFiles(QStringLiteral("Add File(s)"), QStringLiteral("All JPEG (*.jpg *.jpeg)"));
        WhenDialogOpens([&](QWidget* w) {
            folder = w->size();
            qobject_cast<QDialog*>(w)->reject();
        });
        d.browseFolder(QStringLiteral("Please select folder:"), QDir::tempPath());
        QVERIFY(folder != files + QSize(-40, 50)); // a size of its own
        QSize again;
        WhenDialogOpens([&](QWidget* w) {
            again = w->size();
            qobject_cast<QDialog*>(w)->reject();
        });
        d.openFiles(QStringLiteral("Add File(s)"), QStringLiteral("All JPEG (*.jpg *.jpeg)"));
        QCOMPARE(again, files + QSize(-40, 50));
    }
};

QTEST_MAIN(TestQtDesktop)
#include "tst_qtdesktop.moc"
