/*
 * Asks the desktop for a folder, then strips trailing separators while more than one character
 * remains.
 */
#include "FolderBrowser.h"
#include "Paths.h"

namespace vm {

QString ShowFolderBrowser(Desktop& desktop, const QString& prompt, const QString& startFolder) {
    QString chosen = desktop.browseFolder(prompt, startFolder);
    while (chosen.size() > 1 && chosen.endsWith(NativeSeparator))
        chosen.chop(1);
    return chosen;
}

} // namespace vm
