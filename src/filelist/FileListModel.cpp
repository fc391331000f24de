/*
 * Keeps the paths in a QStringList and wraps every change in the matching begin/end or layout
 * signals, so views and persistent indexes stay in step. Reorder checks its permutation before
 * touching anything.
 */
#include "FileListModel.h"

namespace vm {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

QString FileListModel::pathAt(int row) const {
    return exists(row) ? paths_[row] : QString();
}

void FileListModel::append(const QString& path) {
    const int n = int(paths_.size());
    beginInsertRows({}, n, n);
    paths_.append(path);
    endInsertRows();
}

void FileListModel::removeAt(int row) {
    if (!exists(row))
        return;
    beginRemoveRows({}, row, row);
    paths_.removeAt(row);
    endRemoveRows();
}

void FileListModel::moveRow(int from, int to) {
    if (!exists(from) || !exists(to) || from == to)
        return;
    // Qt names the place before which the row lands, counted before the move.
    const int before = to > from ? to + 1 : to;
    beginMoveRows({}, from, from, {}, before);
    paths_.move(from, to);
    endMoveRows();
}

void FileListModel::clear() {
    // An empty list skips the reset, so views get no signal when nothing changes.
    if (paths_.isEmpty())
        return;
    beginResetModel();
    paths_.clear();
    endResetModel();
}

bool FileListModel::contains(const QString& path) const {
    return paths_.contains(path);
}

void FileListModel::reorder(const std::vector<int>& order) {
    const int n = rowCount();
    if (int(order.size()) != n)
        return;
    // newPlace is the inverse of order, with -1 for rows not yet named. Order {2,0,1} gives
    // newPlace {1,2,0}, and a row named twice is caught when its slot is already filled.
    std::vector<int> newPlace(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)];
        if (from < 0 || from >= n || newPlace[size_t(from)] != -1)
            return;
        newPlace[size_t(from)] = i;
    }
    // The signal comes only after validation, so a rejected order emits nothing.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QStringList sorted;
    sorted.reserve(n);
    for (int from : order)
        sorted.append(paths_[from]);
    paths_.swap(sorted);
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(kept.size());
    // Each kept index on old row r is moved to newPlace[r], which carries the selection along with
    // its row.
    for (const QModelIndex& i : kept)
        moved.append(createIndex(newPlace[size_t(i.row())], i.column()));
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(paths_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= paths_.size())
        return {};
    if (role == Qt::DisplayRole)
        return paths_[index.row()];
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return title_;
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void FileListModel::setColumnTitle(const QString& title) {
    title_ = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

} // namespace vm
