// Names inside the application folder.
#include "platform/AppInfo.h"

#include <QTest>

using namespace vm;

class TestAppInfo : public QObject {
    Q_OBJECT
private slots:
    void namesInTheApplicationFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("path");
        QTest::newRow("a file") << "/opt/vm"
                                << "jpeg2swf"
                                << "/opt/vm/jpeg2swf";
        QTest::newRow("a folder") << "/opt/vm"
                                  << "Samples/"
                                  << "/opt/vm/Samples/";
        QTest::newRow("deeper") << "/opt/vm"
                                << "x/o.cjs"
                                << "/opt/vm/x/o.cjs";
        QTest::newRow("the root folder") << "/"
                                         << "jpeg2swf"
                                         << "/jpeg2swf";
    }
    void namesInTheApplicationFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        QFETCH(QString, path);
        SetApplicationFolder(folder);
        QCOMPARE(InApplicationFolder(relative), path);
        SetApplicationFolder({});
    }
};

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
