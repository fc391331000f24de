#include "filelist/FileListModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace vm;

class TestFileListModel : public QObject {
    Q_OBJECT
private slots:
    void rowOperations() {
        FileListModel list;
        QCOMPARE(list.RowCount(), 0);
        for (const char* p : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/a.jpg"})
            list.AppendRow(QString::fromLatin1(p));
        QCOMPARE(list.RowCount(), 4);
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(list.RowText(1), QStringLiteral("/p/a.jpg"));
        QCOMPARE(list.RowText(4), QStringLiteral("/p/a.jpg")); // repeats are kept

        list.RemoveRow(2);
        QCOMPARE(list.rows(), (QStringList{"/p/a.jpg", "/p/c.jpg", "/p/a.jpg"}));
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.SetRowText(2, QStringLiteral("/q/x.jpg"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(list.data(list.index(1, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("/q/x.jpg"));
        list.AppendRow(QStringLiteral("/z.jpg"));
        QCOMPARE(list.RowText(4), QStringLiteral("/z.jpg")); // new rows go to the bottom

        // Indexes outside the list change nothing.
        list.RemoveRow(0);
        list.RemoveRow(5);
        list.SetRowText(9, QStringLiteral("x"));
        QCOMPARE(list.RowText(9), QString());
        QCOMPARE(list.RowCount(), 4);

        list.ClearRows();
        QCOMPARE(list.RowCount(), 0);
        list.ClearRows();
        QCOMPARE(list.RowCount(), 0);
    }

    void columnTitle() {
        FileListModel list;
        list.setColumnTitle(QStringLiteral("JPG File(s)"));
        QCOMPARE(list.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("JPG File(s)"));
    }

    void isAlreadyListed_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<bool>("listed");
        QTest::newRow("empty list") << QStringList{} << "/p/a.jpg" << false;
        QTest::newRow("empty list, empty text") << QStringList{} << "" << false;
        QTest::newRow("exact") << QStringList{"/p/b.jpg", "/p/a.jpg"} << "/p/a.jpg" << true;
        QTest::newRow("case differs") << QStringList{"/P/A.JPG"} << "/p/a.jpg" << false;
        QTest::newRow("trailing blank") << QStringList{"/p/a.jpg "} << "/p/a.jpg" << false;
        QTest::newRow("no path folding") << QStringList{"/p//a.jpg"} << "/p/a.jpg" << false;
        QTest::newRow("last row") << QStringList{"x", "y", "/p/a.jpg"} << "/p/a.jpg" << true;
    }
    void isAlreadyListed() {
        QFETCH(QStringList, rows);
        QFETCH(QString, candidate);
        QFETCH(bool, listed);
        FileListModel list;
        for (const QString& r : rows)
            list.AppendRow(r);
        QCOMPARE(list.IsAlreadyListed(candidate), listed);
    }
};

QTEST_GUILESS_MAIN(TestFileListModel)
#include "tst_filelistmodel.moc"
