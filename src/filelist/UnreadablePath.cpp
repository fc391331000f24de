#include "UnreadablePath.h"

#include "fs/Paths.h"
#include "platform/AppInfo.h"

#include <sys/stat.h>

namespace vm {

bool CanReadAttributes(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    return native && ::lstat(native->constData(), &st) == 0;
}

namespace {

// The text shown for a path that CanReadAttributes refused: the path, two CR, the reason.
QString UnreadablePathMessage(const QString& path) {
    return path +
           QStringLiteral("\r\rwas not added because it has bad characters in the filename.");
}

} // namespace

void ReportUnreadablePath(Desktop& desktop, const QString& path) {
    desktop.messageBox(UnreadablePathMessage(path), ApplicationTitle(), BoxIcon::None);
}

} // namespace vm
