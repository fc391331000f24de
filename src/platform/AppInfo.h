#pragma once
// Program-wide values: the application title (the default title of every box that names
// none) and the application folder (where jpeg2swf, Samples/ and the cursor files lie).

#include <QString>

namespace vm {

QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// A name inside the application folder: the folder, one separator, the relative name.
QString InApplicationFolder(const QString& relative);
// Tests point the application folder elsewhere; the empty text restores the real one.
void SetApplicationFolder(const QString& folder);

// The home folder of the user running the program as the account entry names it; the empty
// text when there is no entry or it names none.
QString AccountHomeFolder();
// Started without HOME (or with an empty one), the program takes the account's home folder,
// so that its settings, its desktop folder and its dialogs find the user's own places rather
// than the root folder. Call before anything asks where the home folder is.
void SettleHomeFolder();

} // namespace vm
