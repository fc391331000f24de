// The main window's side of the list's context menu: the remembered thumbnail choice and the
// slideshow preview with the typed delay.
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "WindowChecks.h"
#include "app/MainWindow.h"
#include "extras/SlideshowPreview.h"
#include "platform/AppInfo.h"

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
        explicit Window(const QString& thumbnails) {
            QDir().mkpath(dir.filePath("app"));
            SetApplicationFolder(dir.filePath("app"));
            store = std::make_unique<test::RecordingSettings>(dir.filePath("s.conf"));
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
        win.w->previewSlideshow(2);
        auto previews = win.w->findChildren<SlideshowPreview*>();
        QCOMPARE(previews.size(), 1);
        QCOMPARE(previews[0]->current(), 2);
        QCOMPARE(previews[0]->delayMilliseconds(), 1500);
        QVERIFY(previews[0]->isVisible());
        previews[0]->close();
        QTRY_VERIFY(win.w->findChildren<SlideshowPreview*>().isEmpty());
    }
};

QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
