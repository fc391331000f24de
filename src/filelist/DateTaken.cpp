/*
 * Finds a file's date taken. A stat first confirms a regular file. Its EXIF block is then streamed
 * through a libexif loader and its DateTimeOriginal text parsed, with the modification time as the
 * fallback.
 */
#include "DateTaken.h"

#include "fs/Paths.h"
#include "fs/RegularFile.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <QFile>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

// Lets unique_ptr drop the libexif references, so every return path releases the loader and its
// data.
struct LoaderFree {
    void operator()(ExifLoader* l) const { exif_loader_unref(l); }
};
struct DataFree {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

std::optional<QDateTime> DateFromExif(ExifData* data) {
    ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (!e || e->format != EXIF_FORMAT_ASCII || !e->data || e->size == 0)
        return std::nullopt;
    const char* chars = reinterpret_cast<const char*>(e->data);
    // qstrnlen stops at the first NUL or at the entry's size, so text without a terminator is
    // never read past its end.
    return ParseExifDate(QByteArray(chars, int(qstrnlen(chars, e->size))));
}

} // namespace

std::optional<QDateTime> ParseExifDate(const QByteArray& raw) {
    const QByteArray text = raw.trimmed();
    // The form YYYY:MM:DD HH:MM:SS is exactly 19 characters, with separators at offsets 4, 7, 10,
    // 13 and 16.
    if (text.size() != 19)
        return std::nullopt;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char c = text[i];
            // Any non-digit yields -1, which makes a month, day or time field invalid.
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const char d1 = text[4], d2 = text[7];
    if (!((d1 == ':' && d2 == ':') || (d1 == '-' && d2 == '-')) || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2));
    // QDate accepts negative years, so a year of -1 from a bad digit is caught only by the year
    // check.
    if (!date.isValid() || !time.isValid() || date.year() < 1)
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QDateTime> ExifDateTaken(const QString& path) {
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return std::nullopt;
    // The loader takes the file piece by piece and stops once it has the EXIF block, long
    // before the picture's data.
    std::unique_ptr<ExifLoader, LoaderFree> loader(exif_loader_new());
    if (loader) {
        unsigned char buffer[16 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than taken as the end of the file.
            if (got < 0 && errno == EINTR)
                continue;
            // Stops at end of file, on a read error, or when the loader answers 0 because it needs
            // no more data.
            if (got <= 0 || !exif_loader_write(loader.get(), buffer, unsigned(got)))
                break;
        }
    }
    ::close(fd);
    if (!loader)
        return std::nullopt;
    std::unique_ptr<ExifData, DataFree> data(exif_loader_get_data(loader.get()));
    if (!data)
        return std::nullopt;
    return DateFromExif(data.get());
}

std::optional<QDateTime> DateTaken(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    // Only a regular file has a date here: a FIFO, a socket or a device is never opened.
    if (!native || ::stat(native->constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    if (auto taken = ExifDateTaken(path))
        return taken;
    // Nanoseconds are cut to whole milliseconds, so 1500000 ns adds 1 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

} // namespace vm
