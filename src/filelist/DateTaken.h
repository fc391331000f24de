#pragma once
// When a photo was taken: the camera's own record (EXIF DateTimeOriginal) when the file
// carries one, else the file's modification time.

#include <QDateTime>
#include <QString>
#include <optional>

namespace vm {

// The EXIF "date and time of original data" of a JPEG file, as local time; no value when
// the file cannot be read or is no regular file, carries no EXIF block, or the field is
// missing or malformed.
std::optional<QDateTime> ExifDateTaken(const QString& path);

// The EXIF date taken, else the modification time; no value when the file is gone or is no
// regular file (a FIFO, a socket, a device: never opened).
std::optional<QDateTime> DateTaken(const QString& path);

// Parses the EXIF date form "YYYY:MM:DD HH:MM:SS" (also with '-' in the date part), as
// local time; no value for any other text or an impossible date.
std::optional<QDateTime> ParseExifDate(const QByteArray& text);

} // namespace vm
