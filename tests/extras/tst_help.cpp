#include "ScriptedDesktop.h"
#include "extras/Help.h"
#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Failure.h"

#include <QTest>

using namespace vm;

namespace {
// A desktop whose question box or shell request fails.
class FailingDesktop : public test::ScriptedDesktop {
public:
    bool questionFails = false;
    bool openFails = false;
    bool askYesNo(const QString& text, const QString& title, Answer preset) override {
        if (questionFails)
            throw Failure(QStringLiteral("Out of memory"));
        return ScriptedDesktop::askYesNo(text, title, preset);
    }
    void shellOpen(const QString& item) override {
        if (openFails)
            throw Failure(QStringLiteral("Automation error"));
        ScriptedDesktop::shellOpen(item);
    }
};
const QString Location = QStringLiteral("in Kestrowin2021/08/31.Form1.PushButton1_Click ");
} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void questionIsComposedExactly() {
        QCOMPARE(HelpQuestion(),
                 QStringLiteral("Questions? Please contact Team Marrowind at ") +
                     QString::fromLatin1(config::ContactPage) +
                     QStringLiteral("\r\n\r\nSome Flash players are better than others. The "
                                    "movies play in Velmarrow's own player, and on the web with "
                                    "Ruffle.\r\n\r\n"
                                    "Would you like to download a specific Flash Movie Player to "
                                    "view the SWF results created by this software?"));
        QVERIFY(QString::fromLatin1(config::ContactPage).endsWith(QStringLiteral("/contact/")));
        QCOMPARE(HelpQuestion().split(QStringLiteral("\r\n")).count(QString()), 2);
    }

    void answerDecidesWhetherThePlayerPageOpens_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("No opens nothing") << false << QStringList();
        QTest::newRow("Yes opens Ruffle's downloads, quoted")
            << true << QStringList{QStringLiteral("\"https://ruffle.rs/#downloads\"")};
    }
    void answerDecidesWhetherThePlayerPageOpens() {
        QFETCH(bool, yes);
        QFETCH(QStringList, opened);
        test::ScriptedDesktop d;
        d.yesNoAnswers << yes;
        ErrorTrap trap(d, TrapLocation(trapsite::HelpButton));
        OfferHelp(trap, d);
        QCOMPARE(d.boxes.size(), 1);
        QCOMPARE(d.boxes[0].kind, test::Box::YesNo);
        QCOMPARE(d.boxes[0].text, HelpQuestion());
        QCOMPARE(d.boxes[0].title, ApplicationTitle());
        QCOMPARE(d.opened, opened);
        QCOMPARE(FlashPlayerPage(), QStringLiteral("https://ruffle.rs/#downloads"));
    }

    void failuresAreReportedWithTheirStep_data() {
        QTest::addColumn<bool>("questionFails");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<int>("line");
        QTest::newRow("question cannot be shown: no answer, nothing opened")
            << true << false << 100;
        QTest::newRow("shell request fails") << false << true << 106;
    }
    void failuresAreReportedWithTheirStep() {
        QFETCH(bool, questionFails);
        QFETCH(bool, openFails);
        QFETCH(int, line);
        FailingDesktop d;
        d.questionFails = questionFails;
        d.openFails = openFails;
        d.yesNoAnswers << true;
        ErrorTrap trap(d, TrapLocation(trapsite::HelpButton));
        OfferHelp(trap, d);
        const QStringList reports = d.messages();
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].contains(Location + QStringLiteral("at line %1\r\r").arg(line)),
                 qPrintable(reports[0]));
        QVERIFY(d.opened.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHelp)
#include "tst_help.moc"
