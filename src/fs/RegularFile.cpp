#include "RegularFile.h"

#include "Paths.h"

#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

int OpenRegularFileDescriptor(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    // A look first, so that no device is even opened; the open cannot wait, and what was
    // opened is looked at again, in case the name was given to something else in between.
    if (!native || ::stat(native->constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::unique_ptr<QFile> OpenRegularFile(const QString& path) {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

RegularImageReader::RegularImageReader(const QString& path) : file_(OpenRegularFile(path)) {
    if (!file_)
        return;
    reader_.setDevice(file_.get());
    reader_.setFormat(QFileInfo(path).suffix().toLower().toLatin1());
}

} // namespace vm
