#include "DirectoryWalker.h"
#include "Paths.h"
#include "platform/ErrorTrap.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace vm {

namespace {

// This platform's limits: a path has fewer than PATH_MAX bytes, a name at most NAME_MAX.
constexpr qsizetype PathLimit = PATH_MAX;
constexpr qsizetype NameLimit = NAME_MAX;

// A hidden system folder (a trash folder, lost+found) is neither listed nor entered, whether
// it is reached by its own name or through a link; a folder with any other attribute (read-only,
// or not hidden) is walked.
constexpr int HiddenSystemFolder = AttrDirectory | AttrSystem | AttrHidden;
bool StopsTheWalk(int attributes) {
    return attributes == HiddenSystemFolder ||
           attributes == (HiddenSystemFolder | AttrReparsePoint);
}

// The order ListFolderFiles and the walker use: by name without regard to case, ties
// broken by the exact text.
bool NameLess(const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

bool IsDriveRoot(const QString& folder) {
    return !folder.isEmpty() &&
           std::all_of(folder.begin(), folder.end(), [](QChar c) { return c == NativeSeparator; });
}

// A real folder: device and inode, whatever links led to it.
struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId&) const = default;
};
struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<quint64>()(quint64(id.ino) * 1000003u ^ quint64(id.dev));
    }
};
using VisitedFolders = std::unordered_set<FolderId, FolderIdHash>;

std::optional<FolderId> RealFolder(const QByteArray& native) {
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

// A name as the file system holds it; empty when it cannot be written as text and back
// (bytes that are not UTF-8), because such a name cannot stand in a list row.
QString NameOf(const char* bytes) {
    const size_t size = std::strlen(bytes);
    if (std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes, qsizetype(size));
    const QByteArray raw(bytes, qsizetype(size));
    QString name = QFile::decodeName(raw);
    if (QFile::encodeName(name) != raw)
        return {};
    return name;
}

// A name as far as it can be read: bytes that are not UTF-8 text become U+FFFD.
QString ReadableName(const char* bytes) {
    return QFile::decodeName(QByteArray(bytes));
}

// A folder path for the user: without its trailing separator, unless it is the root.
QString FolderText(const QString& folder) {
    return folder.size() > 1 && folder.endsWith(NativeSeparator) ? folder.chopped(1) : folder;
}

struct SubFolder {
    QString name; // empty when the name is not text
    FolderId id;
};

enum class ListingEnd { Complete, NoAccess, Failed };

ListingEnd EndFor(int err) {
    switch (err) {
    case EACCES:
    case EPERM: // permission denied
    case ENOENT:
    case ENOTDIR: // path not found
        return ListingEnd::NoAccess;
    default:
        return ListingEnd::Failed;
    }
}

// The sub-folders of one folder (links to folders included), sorted by name; those whose
// names are not text come last, with an empty name. Stops at the first error; what was
// found until then is kept.
ListingEnd ListSubFolders(const QByteArray& native, std::vector<SubFolder>& out) {
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return EndFor(errno);
    const int fd = ::dirfd(dir);
    int err = 0;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            err = errno;
            break;
        }
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, 0) != 0) {
            // Only the folder itself takes it out of the walk: when even the entry cannot be
            // looked at, the folder may be listed but not searched. A link whose target
            // cannot be reached (a folder of another user) counts as a file that cannot be
            // read, and so does an entry that just went away.
            if (errno == EACCES && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == EACCES) {
                err = EACCES;
                break;
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode) || std::strlen(e->d_name) > size_t(NameLimit))
            continue;
        out.push_back({NameOf(e->d_name), FolderId{st.st_dev, st.st_ino}});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const SubFolder& a, const SubFolder& b) {
        if (a.name.isEmpty() != b.name.isEmpty())
            return b.name.isEmpty();
        return NameLess(a.name, b.name);
    });
    return err ? EndFor(err) : ListingEnd::Complete;
}

// What the walk asks of a folder path: whether it is a folder (links followed) and its
// attribute value; one request to the file system, two when the path is a link.
struct FolderState {
    bool isDirectory = false;
    std::optional<int> attributes;
};
FolderState StateOf(const QString& path) {
    FolderState state;
    const auto native = NativePath(path);
    struct stat st;
    if (!native || ::lstat(native->constData(), &st) != 0)
        return state;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink && ::stat(native->constData(), &st) != 0)
        return state;
    state.isDirectory = S_ISDIR(st.st_mode);
    int attributes = AttributeValue(isLink, st.st_mode, LastPathPart(path));
    if (state.isDirectory && IsSystemFolder(path))
        attributes |= AttrSystem | AttrHidden;
    state.attributes = attributes;
    return state;
}

void Walk(QStringList& folders, SubFolderLevels levels, Desktop& desktop, VisitedFolders& visited,
          UnlistedNames* unlisted) {
    ErrorTrap trap(desktop, TrapLocation(trapsite::FolderWalk));
    trap.step(100);
    QStringList level;

    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        // A failed test counts as passed.
        FolderState state;
        if (!trap.test(102, [&] {
                state = StateOf(folder);
                return state.isDirectory;
            })) {
            ++i;
            continue;
        }
        const QByteArray native = QFile::encodeName(folder);
        if (trap.test(
                104, [&] { return native.size() >= PathLimit; }, FailedTest::CountsFalse)) {
            ++i;
            continue;
        }
        trap.run(106, [&] { desktop.processEvents(); });
        if (!IsDriveRoot(folder) &&
            trap.test(
                108, [&] { return state.attributes && StopsTheWalk(*state.attributes); },
                FailedTest::CountsFalse)) {
            ++i;
            continue;
        }

        // The listing has its own handling: an error ends the listing of this folder, and
        // a folder that cannot be read is taken out of the list.
        trap.step(110);
        std::vector<SubFolder> subFolders;
        ListingEnd end = ListingEnd::Complete;
        try {
            end = ListSubFolders(native, subFolders);
            for (const SubFolder& s : subFolders) {
                desktop.processEvents();
                if (s.name.isEmpty()) {
                    // Not entered; counted unless the walk has been there by another road.
                    if (unlisted && !visited.contains(s.id))
                        unlisted->noteFolder(FolderText(folder));
                    continue;
                }
                if (HasControlOrQuestionMark(s.name))
                    continue;
                if (!visited.insert(s.id).second)
                    continue; // reached before in this walk: a link back or a second road
                level << folder + s.name + NativeSeparator;
            }
        } catch (...) {
            end = ListingEnd::Failed;
        }
        if (end == ListingEnd::NoAccess) {
            folders.removeAt(folders.indexOf(folder));
            continue; // the entry that followed this folder has moved up to i
        }
        ++i;
    }

    if (levels == SubFolderLevels::All && !level.isEmpty())
        trap.run(112, [&] { Walk(level, SubFolderLevels::All, desktop, visited, unlisted); });

    for (const QString& found : level) {
        FolderState state;
        if (trap.test(114, [&] {
                state = StateOf(found);
                return state.isDirectory;
            }))
            trap.run(116, [&] { desktop.processEvents(); });
        if (trap.test(118, [&] {
                return IsDriveRoot(found) || !state.attributes || !StopsTheWalk(*state.attributes);
            }))
            trap.run(120, [&] { folders << found; });
    }
}

} // namespace

void AppendSubFolders(QStringList& folders, SubFolderLevels levels, Desktop& desktop,
                      UnlistedNames* unlisted) {
    VisitedFolders visited;
    for (const QString& f : folders)
        if (const auto id = RealFolder(QFile::encodeName(f)))
            visited.insert(*id);
    Walk(folders, levels, desktop, visited, unlisted);
}

bool HasControlOrQuestionMark(const QString& name) {
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 32 || (u >= 127 && u <= 159) || u == '?')
            return true;
    }
    return false;
}

namespace {

// Glob: "*" any run, "?" one character, letters compared case-folded (the pattern comes
// folded already).
bool Glob(QStringView name, QStringView pattern) {
    qsizetype n = 0, p = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p] == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

class Wildcard {
public:
    explicit Wildcard(const QString& pattern) : folded_(pattern.toCaseFolded()) {
        everything_ = folded_ == QLatin1String("*.*") || folded_ == QLatin1String("*");
    }
    bool matches(const QString& name) const {
        if (everything_ || Glob(name, folded_))
            return true;
        return folded_.endsWith(QLatin1String(".*")) && Glob(name, QStringView(folded_).chopped(2));
    }

private:
    QString folded_;
    bool everything_ = false;
};

// A name matches when it matches any of the patterns.
class AnyWildcard {
public:
    explicit AnyWildcard(const QStringList& patterns) {
        for (const QString& p : patterns)
            wildcards_.emplace_back(p);
    }
    bool matches(const QString& name) const {
        return std::any_of(wildcards_.begin(), wildcards_.end(),
                           [&](const Wildcard& w) { return w.matches(name); });
    }

private:
    std::vector<Wildcard> wildcards_;
};

} // namespace

QList<FolderFile> ListFolderFileEntries(const QString& folder, const QStringList& patterns,
                                        QList<FolderFile>* unreadable) {
    QString d = folder;
    if (!d.endsWith(NativeSeparator))
        d += NativeSeparator;
    QList<FolderFile> out;
    const auto native = NativePath(d);
    if (!native)
        return out;
    DIR* dir = ::opendir(native->constData());
    if (!dir)
        return out;
    // A folder that may be read but not searched names its files, yet none of them can be
    // opened, so none is listed.
    if (::faccessat(::dirfd(dir), ".", X_OK, AT_EACCESS) != 0) {
        ::closedir(dir);
        return out;
    }
    const AnyWildcard wildcard(patterns);
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_type == DT_DIR)
            continue;
        QString name = NameOf(e->d_name);
        QList<FolderFile>* into = &out;
        if (name.isEmpty()) {
            if (!unreadable)
                continue;
            name = ReadableName(e->d_name);
            into = unreadable;
        }
        if (!wildcard.matches(name))
            continue;
        // Only ordinary files, links followed, are listed: one that the listing names as such
        // exists; anything else is looked up, relative to the open folder.
        const bool hidden = name.startsWith(QLatin1Char('.'));
        if (e->d_type == DT_REG && !hidden) {
            into->push_back({name, false});
            continue;
        }
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool isLink = S_ISLNK(st.st_mode);
        if (isLink && ::fstatat(fd, e->d_name, &st, 0) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            into->push_back(
                {name, AttributeValue(isLink, st.st_mode, name) == AttrHidden + AttrArchive});
    }
    ::closedir(dir);
    const auto byName = [](const FolderFile& a, const FolderFile& b) {
        return NameLess(a.name, b.name);
    };
    std::sort(out.begin(), out.end(), byName);
    if (unreadable)
        std::sort(unreadable->begin(), unreadable->end(), byName);
    return out;
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    QStringList names;
    for (const FolderFile& f : ListFolderFileEntries(folder, QStringList{pattern}))
        names << f.name;
    return names;
}

} // namespace vm
