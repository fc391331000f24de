/*
 * Checks ShowFolderBrowser against a scripted desktop that answers each folder request from a
 * queue. The answer comes back without trailing separators except for the root, and an empty
 * answer (cancel) stays empty. Exactly one Folder box records the prompt and the preset folder.
 */
#include "ScriptedDesktop.h"
#include "fs/FolderBrowser.h"

#include <QTest>

using namespace vm;

class TestFolderBrowser : public QObject {
    Q_OBJECT
private slots:
    void resultHasNoTrailingSeparatorButTheRoot_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("folder") << "/data/Out"
                                << "/data/Out";
        QTest::newRow("folder with separator") << "/data/Out/"
                                               << "/data/Out";
        // Both trailing separators are stripped, not just the last one.
        QTest::newRow("doubled separator") << "/data/Out//"
                                           << "/data/Out";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("cancel") << ""
                                << "";
        // The trailing blank belongs to the name and is kept.
        QTest::newRow("blank in name") << "/data/My Out "
                                       << "/data/My Out ";
    }
    void resultHasNoTrailingSeparatorButTheRoot() {
        QFETCH(QString, answer);
        QFETCH(QString, result);
        test::ScriptedDesktop d;
        d.folderAnswers.enqueue(answer);
        QCOMPARE(ShowFolderBrowser(d, QStringLiteral("Please select folder:"), "/data/Last"),
                 result);
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].kind, test::Box::Folder);
        QCOMPARE(d.boxes[0].text, QStringLiteral("Please select folder:"));
        QCOMPARE(d.boxes[0].preset, QStringLiteral("/data/Last"));
    }
};

QTEST_GUILESS_MAIN(TestFolderBrowser)
#include "tst_folderbrowser.moc"
