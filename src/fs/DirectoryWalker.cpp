#include "DirectoryWalker.h"
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vm {

// First version: the walker proper lands with the folder-walking work.
void GetSubDirectories2016(QStringList&, bool, Desktop&) {}

bool HasBadCharacters(const QString& name) {
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == '?')
            return true;
    }
    return false;
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setNameFilters({pattern});
    dir.setSorting(QDir::Name);
    QStringList out;
    for (const QString& name : dir.entryList())
        if (IsExistingFile(dir.filePath(name)))
            out << name;
    return out;
}

bool IsExistingFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace vm
