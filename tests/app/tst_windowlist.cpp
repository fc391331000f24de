// The main window's side of the list's context menu: the remembered thumbnail choice and the
// slideshow preview with the typed delay.
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "extras/SlideshowPreview.h"
#include "platform/AppInfo.h"
#include "platform/MovieOptions.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vm;

class TestWindowList : public QObject {
    Q_OBJECT

    struct Window {
        QTemporaryDir dir;
        test::ScriptedDesktop desktop;
        std::unique_ptr<test::RecordingSettings> store;
        std::unique_ptr<MainWindow> w;
        explicit Window(const QString& thumbnails, const QString& storeFile = "s.conf") {
            QDir().mkpath(dir.filePath("app"));
            SetApplicationFolder(dir.filePath("app"));
            store = std::make_unique<test::RecordingSettings>(dir.filePath(storeFile));
            store->SettingsStore::writeSetting("Snapshot", "x"); // no sample record to build
            if (!thumbnails.isNull())
                store->SettingsStore::writeSetting(MainWindow::ShowThumbnailsKey, thumbnails);
            w = std::make_unique<MainWindow>(desktop, *store);
            w->Form_Load();
        }
    };

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanup() { SetApplicationFolder({}); }

    void thumbnailChoiceIsRemembered_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent: off") << QString() << false;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("mistyped: off") << "maybe" << false;
    }
    void thumbnailChoiceIsRemembered() {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        Window win(stored);
        QCOMPARE(test::ListView1(*win.w)->thumbnailsShown(), shown);
        // Start-up writes nothing of its own for it; the user's choice is written at once.
        QCOMPARE(win.store->writesOf({MainWindow::ShowThumbnailsKey}), QStringList());
        test::ListView1(*win.w)->setThumbnailsShown(!shown);
        QCOMPARE(win.store->readSetting(MainWindow::ShowThumbnailsKey),
                 QString(shown ? "False" : "True"));
    }

    // A choice the store cannot keep is told like any other write, and told again once the
    // store has worked in between; the list shows it all the same.
    void aThumbnailChoiceTheStoreCannotKeepIsTold() {
        Window win({}, "store/s.conf");
        const QString folder = win.dir.filePath("store");
        auto breakStore = [&] {
            QVERIFY(QDir(folder).removeRecursively());
            test::WriteFile(folder, "x"); // a file where the store's folder should be
        };
        FileListView* list = test::ListView1(*win.w);
        breakStore();
        list->setThumbnailsShown(true);
        QVERIFY(list->thumbnailsShown());
        QCOMPARE(win.desktop.boxes.size(), 1);
        QVERIFY(
            win.desktop.boxes[0].text.startsWith("The setting ShowThumbnails could not be saved"));
        QVERIFY(win.desktop.boxes[0].text.contains(
            "\r\nin Kestrowin2021/08/31.Form1.ListView1_ShowThumbnails at line 100\r\r"));
        QCOMPARE(win.desktop.boxes[0].title, QStringLiteral("Application Error"));

        win.desktop.clear();
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        list->setThumbnailsShown(false);
        QVERIFY(win.desktop.boxes.isEmpty());
        QCOMPARE(win.store->readSetting(MainWindow::ShowThumbnailsKey), QStringLiteral("False"));

        breakStore();
        list->setThumbnailsShown(true);
        QCOMPARE(win.desktop.boxes.size(), 1);
        QVERIFY(
            win.desktop.boxes[0].text.startsWith("The setting ShowThumbnails could not be saved"));
    }

    // The preview takes the rows in order, the typed delay read as the conversion reads it
    // (here with a German decimal comma) and the row it was asked for.
    void previewTakesTheListAndDelay() {
        Window win({});
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QStringList rows;
        for (const char* n : {"1.jpg", "2.jpg", "3.jpg"}) {
            rows << win.dir.filePath(n);
            QVERIFY(img.save(rows.last(), "JPG"));
            win.w->fileList().append(rows.last());
        }
        test::Text1(*win.w)->setText("1,5");
        win.w->previewSlideshow(1);
        auto previews = win.w->findChildren<SlideshowPreview*>();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0]->current(), 1);
        QCOMPARE(previews[0]->delayMilliseconds(), 1500);
        QVERIFY(previews[0]->isVisible());
        previews[0]->close();
        QTRY_VERIFY(win.w->findChildren<SlideshowPreview*>().isEmpty());
        // The list's menu names the row it was opened on, and the preview starts there.
        emit test::ListView1(*win.w)->previewRequested(2);
        const auto fromMenu = win.w->findChildren<SlideshowPreview*>();
        QCOMPARE(fromMenu.size(), 1);
        QCOMPARE(fromMenu[0]->current(), 2);
        delete fromMenu[0];
    }

    // The movie's options as stored reach the preview, and its time is the desktop's clock.
    void previewTakesTheMovieOptions() {
        Window win({});
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        for (const char* n : {"1.jpg", "2.jpg"}) {
            QVERIFY(img.save(win.dir.filePath(n), "JPG"));
            win.w->fileList().append(win.dir.filePath(n));
        }
        for (const auto& [key, value] : {std::pair{MovieSizeKey, "1280x720"},
                                         {MovieFitKey, "cover"},
                                         {MovieBackgroundKey, "102030"},
                                         {CrossfadeKey, "2"},
                                         {AtEndKey, "stop"},
                                         {AdvanceKey, "click"}})
            win.store->SettingsStore::writeSetting(QLatin1String(key), QLatin1String(value));
        win.w->previewSlideshow(0);
        auto previews = win.w->findChildren<SlideshowPreview*>();
        QCOMPARE(previews.size(), 1);
        SlideshowPreview& p = *previews[0];
        QCOMPARE(p.options(), ReadMovieOptions(*win.store));
        QCOMPARE(p.options().fit, MovieFit::Cover);
        QCOMPARE(p.stageSize(), QSize(1280, 720));
        QTest::keyClick(&p, Qt::Key_Space);
        QCOMPARE(p.fadeTarget(), 1);
        win.desktop.clock += 1;
        p.catchUp();
        QCOMPARE(p.fadeMix(), 0.5);
        p.close();
    }
};

QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
