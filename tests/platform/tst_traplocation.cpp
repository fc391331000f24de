// The location texts the "Application Error" box shows for each trapped procedure.
#include "platform/TrapLocation.h"

#include <QTest>

using namespace vm;

Q_DECLARE_METATYPE(vm::TrapSite)

class TestTrapLocation : public QObject {
    Q_OBJECT
private slots:
    void eachSiteIsNamedExactly_data() {
        QTest::addColumn<TrapSite>("site");
        QTest::addColumn<QString>("location");
        const auto row = [](const char* name, TrapSite site, const char* location) {
            QTest::newRow(name) << site << QString::fromLatin1(location);
        };
        row("start-up", trapsite::Startup, "in Kestrowin2021/08/31.Form1.Form_Load ");
        row("help", trapsite::HelpButton, "in Kestrowin2021/08/31.Form1.PushButton1_Click ");
        row("output folder button", trapsite::OutputFolderButton,
            "in Kestrowin2021/08/31.Form1.PushButton2_Click ");
        row("add files", trapsite::AddFilesButton,
            "in Kestrowin2021/08/31.Form1.PushButton3_Click ");
        row("add folder", trapsite::AddFolderButton,
            "in Kestrowin2021/08/31.Form1.PushButton4_Click ");
        row("convert", trapsite::ConvertButton, "in Kestrowin2021/08/31.Form1.PushButton5_Click ");
        row("clear list", trapsite::ClearListButton,
            "in Kestrowin2021/08/31.Form1.PushButton6_Click ");
        row("samples", trapsite::SamplesButton, "in Kestrowin2021/08/31.Form1.PushButton7_Click ");
        row("many to one", trapsite::ManyToOneOption,
            "in Kestrowin2021/08/31.Form1.Option1_Click ");
        row("one to one", trapsite::OneToOneOption, "in Kestrowin2021/08/31.Form1.Option2_Click ");
        row("save to folder", trapsite::SaveToFolderOption,
            "in Kestrowin2021/08/31.Form1.Option3_Click ");
        row("save beside source", trapsite::SaveBesideSourceOption,
            "in Kestrowin2021/08/31.Form1.Option4_Click ");
        row("delay text", trapsite::DelayText, "in Kestrowin2021/08/31.Form1.Text1_Change ");
        row("output folder text", trapsite::OutputFolderText,
            "in Kestrowin2021/08/31.Form1.Text2_Change ");
        row("folder walk", trapsite::FolderWalk,
            "in Tollbrand2021/08/31.AddFolder.GetSubDirectories2016 ");
    }
    void eachSiteIsNamedExactly() {
        QFETCH(TrapSite, site);
        QFETCH(QString, location);
        QCOMPARE(TrapLocation(site), location);
    }
};

QTEST_APPLESS_MAIN(TestTrapLocation)
#include "tst_traplocation.moc"
