#include "DateTaken.h"

#include "fs/Paths.h"

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <QFile>
#include <memory>
#include <sys/stat.h>

namespace vm {

namespace {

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
    return ParseExifDate(QByteArray(chars, int(qstrnlen(chars, e->size))));
}

} // namespace

std::optional<QDateTime> ParseExifDate(const QByteArray& raw) {
    const QByteArray text = raw.trimmed();
    if (text.size() != 19)
        return std::nullopt;
    auto num = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char c = text[i];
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
    if (!date.isValid() || !time.isValid() || date.year() < 1)
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QDateTime> ExifDateTaken(const QString& path) {
    const auto native = NativePath(path);
    if (!native)
        return std::nullopt;
    // The loader reads only as far as the EXIF block, not the whole picture.
    std::unique_ptr<ExifLoader, LoaderFree> loader(exif_loader_new());
    if (!loader)
        return std::nullopt;
    exif_loader_write_file(loader.get(), native->constData());
    std::unique_ptr<ExifData, DataFree> data(exif_loader_get_data(loader.get()));
    if (!data)
        return std::nullopt;
    return DateFromExif(data.get());
}

std::optional<QDateTime> DateTaken(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    if (!native || ::stat(native->constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    if (auto taken = ExifDateTaken(path))
        return taken;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

} // namespace vm
