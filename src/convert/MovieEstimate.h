#pragma once
// How large the many-to-one movie of the listed pictures will be, from each file's size and
// its picture's dimensions (read from the header, nothing decoded): a picture shown at its own
// size or larger goes into the movie as it is, a picture shown smaller is encoded again at
// the size shown (cut to the stage where it covers it), about as many bytes a pixel as its
// file has now.

#include "platform/MovieOptions.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vm {

// What the estimate needs of one picture. A file the converter would leave out (no JPEG, no
// regular file, gone) has no size.
struct PictureFacts {
    qint64 bytes = 0;
    QSize size;
    bool usable() const { return size.isValid() && !size.isEmpty() && bytes > 0; }
};

// The facts of one file, from its header only; a named pipe or a device is never opened.
PictureFacts ReadPictureFacts(const QString& path);
QList<PictureFacts> ReadPictureFacts(const QStringList& paths);

// What a movie takes besides its pictures: the header, and for each picture its shape, its
// placement and its frames.
inline constexpr qint64 MovieHeaderBytes = 40;
inline constexpr qint64 BytesPerPicture = 60;

// The size a picture is shown at on the stage, as the converter fits it.
QSizeF ShownSize(const QSize& picture, const QSize& stage, MovieFit fit);
// The movie's bytes, about; 0 when no picture is usable.
qint64 EstimateMovieBytes(const QList<PictureFacts>& pictures, const QSize& chosenStage,
                          MovieFit fit);
// "about 34 MB", "about 1.9 MB", "about 420 KB" (1 MB = 1,000,000 bytes).
QString AboutSizeText(qint64 bytes);

} // namespace vm
