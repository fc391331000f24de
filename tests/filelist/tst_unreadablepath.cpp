/*
 * Checks the two helpers for paths that cannot be taken in. CanReadAttributes answers true for an
 * existing file, a folder and even a dangling link. It answers false for a missing, empty or
 * NUL-holding path, or for a path that goes through a file. ReportUnreadablePath shows a single Ok
 * box holding the path, two carriage returns and a fixed sentence.
 */
#include "ScriptedDesktop.h"
#include "filelist/UnreadablePath.h"
#include "platform/AppInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

class TestUnreadablePath : public QObject {
    Q_OBJECT
private slots:
    void canReadAttributes() {
        QTemporaryDir dir;
        const QString file = dir.path() + "/Фото 1.jpg";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The target "gone" is never made, so the link dangles, yet its own attributes can still
        // be read.
        QVERIFY(QFile::link(dir.path() + "/gone", dir.path() + "/dangling"));
        QVERIFY(CanReadAttributes(file));
        QVERIFY(CanReadAttributes(dir.path()));
        QVERIFY(CanReadAttributes(dir.path() + "/dangling"));
        QVERIFY(!CanReadAttributes(dir.path() + "/missing.jpg"));
        QVERIFY(!CanReadAttributes(QString()));
        QVERIFY(!CanReadAttributes(dir.path() + "/a" + QChar(0) + "b.jpg"));
        QVERIFY(!CanReadAttributes(file + "/x")); // a file is no folder
    }

    void unreadablePathMessage() {
        test::ScriptedDesktop desktop;
        ReportUnreadablePath(desktop, QStringLiteral("/p/a\tb.jpg"));
        QCOMPARE(desktop.boxes.size(), 1);
        QCOMPARE(desktop.boxes[0].kind, test::Box::Ok);
        QCOMPARE(
            desktop.boxes[0].text,
            QStringLiteral(
                "/p/a\tb.jpg\r\rwas not added because it has bad characters in the filename."));
        QCOMPARE(desktop.boxes[0].title, ApplicationTitle());
        QCOMPARE(desktop.boxes[0].icon, BoxIcon::None);
    }
};

QTEST_GUILESS_MAIN(TestUnreadablePath)
#include "tst_unreadablepath.moc"
