// "Remove Files That Are Not JPEG Images": the converter's check and the rows it removes.
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "convert/JpegCheck.h"
#include "filelist/FileListModel.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vm;

class TestJpegCheck : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString at(const QString& name) const { return dir_.filePath(name); }

    // A stand-in converter: prints the given text on standard output, ends with status.
    QString fakeConverter(const QString& name, const QByteArray& out, int status) {
        const QString script = at(name);
        test::WriteFile(script, "#!/bin/sh\nprintf '" + out + "'\nexit " +
                                    QByteArray::number(status) + "\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return script;
    }

    bool realConverterChecks() {
        QProcess p;
        p.start(test::Jpeg2SwfPath(), {QStringLiteral("--check"), QStringLiteral("--"),
                                       test::SourceFolder() + QStringLiteral("/README.md")});
        return p.waitForFinished(10000) && p.exitCode() == 1;
    }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }

    void command() {
        const ConverterCommand c = CheckCommand("/app/jpeg2swf", {"-a.jpg", "b c.jpg"});
        QCOMPARE(c.program, QStringLiteral("/app/jpeg2swf"));
        QCOMPARE(c.arguments, QStringList({"--check", "--", "-a.jpg", "b c.jpg"}));
    }

    void parse_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("two of three") << QByteArray("jpeg2swf: [1/3] /a.txt: not a JPEG image\n"
                                                    "jpeg2swf: [3/3] /c: d.jpg: truncated\n")
                                      << QList<int>{1, 3};
        QTest::newRow("other lines passed over")
            << QByteArray("warning: something\njpeg2swf: [2/3] x: bad\r\n\n") << QList<int>{2};
        QTest::newRow("outside the files") << QByteArray("jpeg2swf: [0/3] x: bad\n"
                                                         "jpeg2swf: [4/3] y: bad\n"
                                                         "jpeg2swf: [2/5] z: bad\n")
                                           << QList<int>{};
        QTest::newRow("a name that looks like a line")
            << QByteArray("jpeg2swf: [2/3] /p/jpeg2swf: [1/3] q: bad\n") << QList<int>{2};
    }
    void parse() {
        QFETCH(QByteArray, output);
        QFETCH(QList<int>, positions);
        QList<int> got;
        for (const CheckFailure& f : ParseCheckOutput(output, 3))
            got << f.position;
        QCOMPARE(got, positions);
    }

    // The refused rows go, repeats included, and the box names them; a converter that fails
    // leaves the list alone and says so; the wait pointer shows meanwhile.
    void removesRefusedRows() {
        FileListModel list;
        for (const char* r : {"/p/a.jpg", "/p/notes.txt", "/p/b.jpg", "/p/notes.txt"})
            list.append(QString::fromLatin1(r));
        test::ScriptedDesktop desktop;
        const QString conv = fakeConverter("conv-ok",
                                           "jpeg2swf: [2/4] /p/notes.txt: not a JPEG image\\n"
                                           "jpeg2swf: [4/4] /p/notes.txt: not a JPEG image\\n",
                                           1);
        RemoveNonJpegRows(list, desktop, conv);
        QCOMPARE(list.paths(), QStringList({"/p/a.jpg", "/p/b.jpg"}));
        QCOMPARE(desktop.boxes.size(), 1);
        QVERIFY(desktop.boxes[0].text.contains(QLatin1String("/p/notes.txt")));
        QVERIFY(desktop.boxes[0].details.contains(QLatin1String("not a JPEG image")));
        QVERIFY(desktop.pointerHistory.contains(Pointer::Wait));
        QCOMPARE(desktop.pointer(), Pointer::Default);

        desktop.boxes.clear();
        RemoveNonJpegRows(list, desktop, fakeConverter("conv-all-good", "", 0));
        QCOMPARE(list.paths(), QStringList({"/p/a.jpg", "/p/b.jpg"}));
        QCOMPARE(desktop.boxes.size(), 1);
        QCOMPARE(desktop.boxes[0].text, QString::fromLatin1(AllJpegMessage));

        for (const auto& [name, status] : {std::pair{"conv-usage", 2}, std::pair{"conv-mute", 1}}) {
            desktop.boxes.clear();
            RemoveNonJpegRows(list, desktop, fakeConverter(name, "", status));
            QCOMPARE(list.paths(), QStringList({"/p/a.jpg", "/p/b.jpg"}));
            QCOMPARE(desktop.boxes.size(), 1);
            QVERIFY(desktop.boxes[0].text.startsWith(QLatin1String("The files could not")));
        }
        desktop.boxes.clear();
        RemoveNonJpegRows(list, desktop, at("no-such-converter"));
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(desktop.boxes.size(), 1);
    }

    // The real converter: a text file, a raw camera file, a cut-off JPEG and a progressive one
    // with a colour no scan codes go; good JPEGs, also one named with a leading '-' and an
    // arithmetic-coded one, stay.
    void realConverter() {
        if (!realConverterChecks())
            QSKIP("this converter has no --check");
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(at("good.jpg"), "JPG"));
        QVERIFY(img.save(at("-dash.jpg"), "JPG"));
        QFile good(at("good.jpg"));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        test::WriteFile(at("cut.jpg"), bytes.left(bytes.size() / 2));
        test::WriteFile(at("notes.txt"), "holiday notes\n");
        const QString fixtures = test::SourceFolder() + QStringLiteral("/tests/jpeg2swf/fixtures/");
        QVERIFY(QFile::copy(fixtures + "arithmetic.jpg", at("arithmetic.jpg")));
        QVERIFY(QFile::copy(fixtures + "damaged/progressive-component-without-scan.jpg",
                            at("no-red.jpg")));
        test::WriteFile(at("IMG_0001.CR2"),
                        QByteArray("II*\0\x10\0\0\0CR\x02\0", 12) + QByteArray(4000, '\x11'));
        FileListModel list;
        for (const char* n : {"good.jpg", "notes.txt", "IMG_0001.CR2", "-dash.jpg", "cut.jpg",
                              "arithmetic.jpg", "no-red.jpg"})
            list.append(at(QString::fromLatin1(n)));
        test::ScriptedDesktop desktop;
        RemoveNonJpegRows(list, desktop, test::Jpeg2SwfPath());
        QCOMPARE(list.paths(),
                 QStringList({at("good.jpg"), at("-dash.jpg"), at("arithmetic.jpg")}));
        QCOMPARE(desktop.boxes.size(), 1);
        for (const char* n : {"notes.txt", "IMG_0001.CR2", "cut.jpg", "no-red.jpg"})
            QVERIFY2(desktop.boxes[0].text.contains(at(QString::fromLatin1(n))), n);
    }
};

QTEST_MAIN(TestJpegCheck)
#include "tst_jpegcheck.moc"
