#pragma once
// Putting the rows in order on the user's request: by file name, by the date each photo was
// taken, or the other way round. Every order is stable (rows that compare equal keep their
// order) and rows whose files are gone go to the bottom, in their old order.

#include "FileListModel.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vm {

// The new order as old row positions (0-based): entry i is the row that moves to place i.
using RowOrder = std::vector<int>;

// Compares names as people read them: numbers by value, case ignored; -1, 0 or 1.
int NaturalCompare(const QString& a, const QString& b);

// By folder, then by file name within it, as people read them (case ignored, numbers by
// value); rows of one folder stay together. Folders compare part by part, so a folder's own
// files come before those of its sub-folders, and these before the next folder's.
RowOrder OrderByName(const QStringList& rows, const std::function<bool(const QString&)>& exists);
RowOrder OrderByName(const QStringList& rows);

// By date taken (EXIF DateTimeOriginal, else the modification time), oldest first. The dates
// are read on several threads; dateOf must be safe to call from any thread.
using DateOf = std::function<std::optional<QDateTime>(const QString&)>;
RowOrder OrderByDateTaken(const QStringList& rows, const DateOf& dateOf);
RowOrder OrderByDateTaken(const QStringList& rows);

// The orders the user may ask for.
enum class RowOrderKind { Name, DateTaken, Reverse };

// The rows bottom to top.
RowOrder ReversedOrder(int rowCount);

} // namespace vm
