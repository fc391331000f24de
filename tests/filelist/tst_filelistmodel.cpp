/*
 * Tests the list model alone, with no widgets: rows are appended, removed by index, cleared and
 * read back through pathAt, paths, DisplayRole data and headerData. contains is checked against a
 * table of cases that allow only exact string matches. Each test builds its own model, so no state
 * carries from one test to the next.
 */
#include "filelist/FileListModel.h"

#include <QTest>

using namespace vm;

class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void rowOperations() {
        FileListModel list;
        QCOMPARE(list.rowCount(), 0);
        // Four appends, one a repeat: the count reaching 4 shows append keeps duplicates.
        for (const char* p : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/a.jpg"})
            list.append(QString::fromLatin1(p));
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(list.pathAt(0), QStringLiteral("/p/a.jpg"));
        QCOMPARE(list.pathAt(3), QStringLiteral("/p/a.jpg")); // repeats are kept

        // Removing row 1 shifts later rows up, so "/p/c.jpg" moves from row 2 to row 1.
        list.removeAt(1);
        QCOMPARE(list.paths(), (QStringList{"/p/a.jpg", "/p/c.jpg", "/p/a.jpg"}));
        QCOMPARE(list.data(list.index(1, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("/p/c.jpg"));
        list.append(QStringLiteral("/z.jpg"));
        QCOMPARE(list.pathAt(3), QStringLiteral("/z.jpg")); // new rows go to the bottom

        // Indexes outside the list change nothing.
        list.removeAt(-1);
        list.removeAt(4);
        // A row past the end reads as an empty QString, not an error.
        QCOMPARE(list.pathAt(8), QString());
        QCOMPARE(list.rowCount(), 4);

        list.clear();
        QCOMPARE(list.rowCount(), 0);
        // Clearing a list that is already empty is allowed and leaves zero rows.
        list.clear();
        QCOMPARE(list.rowCount(), 0);
    }

    void columnTitle() {
        FileListModel list;
        list.setColumnTitle(QStringLiteral("JPG File(s)"));
        QCOMPARE(list.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("JPG File(s)"));
    }

    // Case, a trailing blank and a doubled slash each make a miss, so contains compares whole
    // strings only. "last row" shows the search reaches the final row.
    void contains_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("listed");
        QTest::newRow("empty list") << QStringList{} << "/p/a.jpg" << false;
        // An empty candidate finds nothing in an empty list.
        QTest::newRow("empty list, empty text") << QStringList{} << "" << false;
        QTest::newRow("exact") << QStringList{"/p/b.jpg", "/p/a.jpg"} << "/p/a.jpg" << true;
        QTest::newRow("case differs") << QStringList{"/P/A.JPG"} << "/p/a.jpg" << false;
        QTest::newRow("trailing blank") << QStringList{"/p/a.jpg "} << "/p/a.jpg" << false;
        QTest::newRow("no path folding") << QStringList{"/p//a.jpg"} << "/p/a.jpg" << false;
        QTest::newRow("last row") << QStringList{"x", "y", "/p/a.jpg"} << "/p/a.jpg" << true;
    }
    void contains() {
        QFETCH(QStringList, rows);
        QFETCH(QString, candidate);
        QFETCH(bool, listed);
        FileListModel list;
        for (const QString& r : rows)
            list.append(r);
        QCOMPARE(list.contains(candidate), listed);
    }
};

// GUI-less main, since the model needs no widgets.
QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
