#pragma once
#include "platform/Desktop.h"

#include <QString>

namespace vm {

// The folder dialog opened at startFolder; the chosen folder without a trailing separator
// (the root keeps its own), or the empty text on cancel.
QString ShowFolderBrowser(Desktop& desktop, const QString& prompt, const QString& startFolder);

} // namespace vm
