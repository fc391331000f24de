#pragma once
// Before a chosen path is added, the file system is asked for its attributes; a path it gives
// none for (a name it cannot encode, a missing file) is left out and told in one message.

#include "platform/Desktop.h"

#include <QString>

namespace vm {

// True when the file system answers an attribute request for the path.
bool CanReadAttributes(const QString& path);
// Shows the path, two CR and the reason it was not added in an OK box without icon, titled
// with the application title.
void ReportUnreadablePath(Desktop& desktop, const QString& path);

} // namespace vm
