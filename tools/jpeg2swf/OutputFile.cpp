#include "OutputFile.h"

#include "Failure.h"
#include "OutputSink.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace j2s {

namespace {

// Named temporary file (folder descriptor and short name) to remove when a signal ends the
// program. An unnamed one (O_TMPFILE) needs nothing: it vanishes with the process.
char g_tempName[32];
std::atomic<int> g_tempDir{-1};

// From here on a signal removes the named temporary file `name` in the folder `dir`.
void RememberTemp(int dir, const std::string& name) {
    std::memcpy(g_tempName, name.c_str(), name.size() + 1);
    g_tempDir.store(dir);
}

void ForgetTemp() {
    g_tempDir.store(-1);
}

void OnSignal(int sig) {
    const int dir = g_tempDir.load();
    if (dir >= 0)
        ::unlinkat(dir, g_tempName, 0);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void InstallSignalHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue; // keep an ignored signal ignored
        sigaction(sig, &sa, nullptr);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An ordinary new file: the usual permissions, or those of the regular file it replaces.
mode_t NewFileMode(const struct stat* replaced) {
    if (replaced)
        return replaced->st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string OutputFile::CannotCreate(const std::string& why) const {
    return path_ + ": cannot create the file: " + why;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path.empty())
        throw Failure("the output file name is empty");
    // What stands at the name itself: a symbolic link is never followed (the movie replaces
    // the link, so a link planted in a shared folder cannot redirect the write).
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            throw Failure(path + ": is a folder");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            OpenDevice();
            return;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw Failure(path + ": not a regular file");
    }
    OpenFolder();
    OpenTemporary(NewFileMode(exists && S_ISREG(st.st_mode) ? &st : nullptr));
}

void OutputFile::OpenDevice() {
    // A device (/dev/null, /dev/full): nothing to replace, write to it directly.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd_ < 0)
        throw Failure(path_ + ": cannot open: " + std::strerror(errno));
    direct_ = true;
}

void OutputFile::OpenFolder() {
    const std::string folder = FolderOf(path_);
    base_ = BaseOf(path_);
    if (base_.empty() || base_ == "." || base_ == "..")
        throw Failure(path_ + ": is a folder");
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        const int err = errno;
        if (err == ENOENT)
            throw Failure(path_ + ": the folder " + folder + " does not exist");
        if (err == ENOTDIR)
            throw Failure(path_ + ": " + folder + " is not a folder");
        throw Failure(CannotCreate(std::strerror(err)));
    }
}

void OutputFile::OpenTemporary(mode_t mode) {
    InstallSignalHandlers();
    mode_ = mode;
    // Unnamed until complete: whatever ends the program, nothing is left behind. Readable, so
    // that a movie can be written again from it (Restart()).
    fd_ = ::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        unnamed_ = true;
    } else {
        // A file system without O_TMPFILE: a hidden file with a short name.
        fd_ = CreateNamedTemp();
    }
    ::fchmod(fd_, mode);
}

int OutputFile::CreateNamedTemp() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint64_t seed = static_cast<uint64_t>(::getpid()) * 2654435761u ^
                    reinterpret_cast<uintptr_t>(&seed) ^ static_cast<uint64_t>(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".jpeg2swf-";
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name += letters[(seed >> 33) % (sizeof letters - 1)];
        }
        // Known before the file exists, so a signal in between cannot leave it behind.
        RememberTemp(dir_, name);
        const int fd = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp_ = name;
            return fd;
        }
        const int err = errno;
        ForgetTemp();
        if (err != EEXIST)
            throw Failure(CannotCreate(std::strerror(err)));
    }
    throw Failure(CannotCreate("no free temporary name"));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temp_.empty()) {
        ::unlinkat(dir_, temp_.c_str(), 0);
        ForgetTemp();
    }
    if (dir_ >= 0)
        ::close(dir_);
}

int OutputFile::Restart() {
    if (direct_ || committed_)
        throw Failure(path_ + ": cannot start the file again");
    const int old = fd_;
    fd_ = -1;
    if (!unnamed_) {
        // The old file loses its name at once; its descriptor still reads it.
        ::unlinkat(dir_, temp_.c_str(), 0);
        temp_.clear();
        ForgetTemp();
    }
    try {
        OpenTemporary(mode_);
    } catch (...) {
        ::close(old);
        throw;
    }
    synced_ = false;
    return old;
}

void OutputFile::Sync() {
    if (synced_ || direct_)
        return;
    if (::fsync(fd_) != 0)
        throw Failure(WriteError(path_, errno));
    synced_ = true;
}

void OutputFile::Commit() {
    if (direct_) {
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0 && errno != EINTR)
            throw Failure(WriteError(path_, errno));
        committed_ = true;
        return;
    }
    Sync();
    if (unnamed_) {
        // Give the file a name. Where nothing stands at the output name yet, that is the name
        // itself; otherwise a short temporary name, renamed over the old output at once.
        if (LinkAs(base_)) {
            Finish();
            return;
        }
        LinkAsTemporary();
    }
    if (::renameat(dir_, temp_.c_str(), dir_, base_.c_str()) != 0)
        throw Failure(CannotCreate(std::strerror(errno)));
    temp_.clear();
    ForgetTemp();
    Finish();
}

bool OutputFile::LinkAs(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int err = errno;
    if (err == ENOENT || err == EXDEV || err == EPERM) {
        // No /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
        if (::linkat(fd_, "", dir_, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
    }
    if (err != EEXIST)
        throw Failure(CannotCreate(std::strerror(err)));
    return false;
}

void OutputFile::LinkAsTemporary() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            ".jpeg2swf-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        RememberTemp(dir_, name);
        bool linked = false;
        try {
            linked = LinkAs(name);
        } catch (const Failure&) {
            ForgetTemp();
            throw;
        }
        if (linked) {
            temp_ = name;
            return;
        }
        ForgetTemp();
    }
    throw Failure(CannotCreate("no free temporary name"));
}

void OutputFile::Finish() {
    committed_ = true;
    // The new name on disk too.
    ::fsync(dir_);
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR)
        throw Failure(WriteError(path_, errno));
}

} // namespace j2s
