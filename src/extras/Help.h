#pragma once
// The Help button: where to send questions, and an offer to open the download page of a
// player that plays the finished movies.

#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"

#include <QString>

namespace vm {

// The question of the Help button (lines broken by CR LF).
QString HelpQuestion();
// The download page of a maintained, open-source Flash player (Ruffle).
QString FlashPlayerPage();
// Asks the question under the application title; on Yes opens that page (quoted). Steps
// 100 (question), 102 (answer), 104 (address) and 106 (open) run under the given trap.
void OfferHelp(ErrorTrap& trap, Desktop& desktop);

} // namespace vm
