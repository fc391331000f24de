#include "Help.h"

#include "platform/AppInfo.h"
#include "platform/Config.h"
#include "platform/Quoted.h"

namespace vm {

namespace {
// Where the finished movies play, beside the download that the question offers.
QString PlayerSentence() {
    return QStringLiteral("The movies play in Velmarrow's own player, and on the web with Ruffle.");
}
} // namespace

QString HelpQuestion() {
    const QString lineBreak = QStringLiteral("\r\n");
    return QStringLiteral("Questions? Please contact Team Marrowind at ") +
           QString::fromLatin1(config::ContactPage) + lineBreak + lineBreak +
           QStringLiteral("Some Flash players are better than others.") + QLatin1Char(' ') +
           PlayerSentence() + lineBreak + lineBreak +
           QStringLiteral("Would you like to download a specific Flash Movie Player to view the "
                          "SWF results created by this software?");
}

QString FlashPlayerPage() {
    return QString::fromLatin1(config::FlashPlayerPage);
}

void OfferHelp(ErrorTrap& trap, Desktop& desktop) {
    bool yes = false; // a question that could not be shown has no Yes for an answer
    trap.run(100, [&] { yes = desktop.askYesNo(HelpQuestion(), ApplicationTitle(), Answer::Yes); });
    // The test guards only the end of the handler, so a failed test goes on with 104.
    if (!trap.test(102, [&] { return yes; }))
        return;
    QString address;
    trap.run(104, [&] { address = FlashPlayerPage(); });
    trap.run(106, [&] { desktop.shellOpen(Quoted(address)); });
}

} // namespace vm
