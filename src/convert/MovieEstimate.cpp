#include "MovieEstimate.h"

#include "fs/RegularFile.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vm {

PictureFacts ReadPictureFacts(const QString& path) {
    PictureFacts facts;
    RegularImageReader reader(path);
    QIODevice* file = reader->device();
    // A JPEG starts with its SOI marker and the next marker, whatever the file is named.
    if (!file || !file->peek(3).startsWith("\xFF\xD8\xFF"))
        return facts;
    facts.bytes = file->size();
    facts.size = reader->size();
    return facts;
}

QList<PictureFacts> ReadPictureFacts(const QStringList& paths) {
    QList<PictureFacts> all;
    all.reserve(paths.size());
    for (const QString& path : paths)
        all << ReadPictureFacts(path);
    return all;
}

QSizeF ShownSize(const QSize& picture, const QSize& stage, MovieFit fit) {
    const double w = picture.width();
    const double h = picture.height();
    const double across = stage.width() / w;
    const double down = stage.height() / h;
    double scale = 1;
    switch (fit) {
    case MovieFit::Shrink:
        scale = std::min({1.0, across, down});
        break;
    case MovieFit::Contain:
        scale = std::min(across, down);
        break;
    case MovieFit::Cover:
        scale = std::max(across, down);
        break;
    }
    return {w * scale, h * scale};
}

namespace {

// The stage of a movie of these pictures: the chosen size, or the widest by the tallest.
QSize MovieStage(const QList<PictureFacts>& pictures, const QSize& chosen) {
    if (!chosen.isEmpty())
        return chosen;
    QSize widest(0, 0);
    for (const PictureFacts& p : pictures)
        if (p.usable())
            widest = widest.expandedTo(p.size);
    return widest;
}

} // namespace

qint64 EstimateMovieBytes(const QList<PictureFacts>& pictures, const QSize& chosenStage,
                          MovieFit fit) {
    const QSize stage = MovieStage(pictures, chosenStage);
    double total = 0;
    qsizetype usable = 0;
    for (const PictureFacts& p : pictures) {
        if (!p.usable())
            continue;
        ++usable;
        const QSizeF shown = ShownSize(p.size, stage, fit);
        const double area = double(p.size.width()) * double(p.size.height());
        // Smaller: encoded again at the size shown, at the bytes a pixel the file has, and of
        // a picture that covers the stage only what the stage shows of it.
        const bool smaller = shown.width() < p.size.width();
        const double kept = std::min(shown.width(), double(stage.width())) *
                            std::min(shown.height(), double(stage.height()));
        total += smaller ? double(p.bytes) * kept / area : double(p.bytes);
        total += BytesPerPicture;
    }
    if (usable == 0)
        return 0;
    return qint64(std::llround(total)) + MovieHeaderBytes;
}

QString AboutSizeText(qint64 bytes) {
    const QLocale locale;
    const double mb = double(bytes) / 1e6;
    if (mb >= 9.95)
        return QStringLiteral("about %1 MB").arg(locale.toString(std::llround(mb)));
    if (mb >= 0.995)
        return QStringLiteral("about %1 MB").arg(locale.toString(mb, 'f', 1));
    return QStringLiteral("about %1 KB")
        .arg(std::max<qint64>(1, std::llround(double(bytes) / 1e3)));
}

} // namespace vm
