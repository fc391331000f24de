#pragma once
// Reading the files of the list without ever waiting on one that is no file: a named pipe
// (FIFO) would hold an open until some program writes to it, a device may never end. Only
// regular files (symbolic links followed) are opened, and the open itself never blocks.

#include <QFile>
#include <QImageReader>
#include <QString>
#include <memory>

namespace vm {

// A descriptor for reading the regular file at path (blocking reads, close-on-exec), or -1
// when it is anything else, is gone or cannot be opened. The caller closes it.
int OpenRegularFileDescriptor(const QString& path);

// The same as an open QFile, or null.
std::unique_ptr<QFile> OpenRegularFile(const QString& path);

// An image reader on a regular file, taking the format from the contents with the name's
// extension as the first guess, as a reader given the file name does. For anything that is
// no regular file it has no device, and every read fails at once.
class RegularImageReader {
public:
    explicit RegularImageReader(const QString& path);
    QImageReader& reader() { return reader_; }
    QImageReader* operator->() { return &reader_; }

private:
    std::unique_ptr<QFile> file_; // outlives the reader that reads it
    QImageReader reader_;
};

} // namespace vm
