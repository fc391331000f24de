#include "FileListModel.h"

namespace vm {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::AppendRow(const QString& path) {
    const int n = int(rows_.size());
    beginInsertRows({}, n, n);
    rows_.append(path);
    endInsertRows();
}

void FileListModel::RemoveRow(int index) {
    if (index < 1 || index > RowCount())
        return;
    beginRemoveRows({}, index - 1, index - 1);
    rows_.removeAt(index - 1);
    endRemoveRows();
}

void FileListModel::ClearRows() {
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QString FileListModel::RowText(int index) const {
    if (index < 1 || index > RowCount())
        return {};
    return rows_[index - 1];
}

void FileListModel::SetRowText(int index, const QString& text) {
    if (index < 1 || index > RowCount())
        return;
    rows_[index - 1] = text;
    const QModelIndex mi = createIndex(index - 1, 0);
    emit dataChanged(mi, mi, {Qt::DisplayRole});
}

void FileListModel::MoveRow(int from, int to) {
    if (from < 1 || from > RowCount() || to < 1 || to > RowCount() || from == to)
        return;
    // Qt names the place before which the row lands, counted before the move.
    const int before = to > from ? to : to - 1;
    beginMoveRows({}, from - 1, from - 1, {}, before);
    rows_.move(from - 1, to - 1);
    endMoveRows();
}

void FileListModel::ReorderRows(const std::vector<int>& order) {
    const int n = RowCount();
    if (int(order.size()) != n)
        return;
    std::vector<int> newPlace(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)];
        if (from < 0 || from >= n || newPlace[size_t(from)] != -1)
            return;
        newPlace[size_t(from)] = i;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QStringList sorted;
    sorted.reserve(n);
    for (int from : order)
        sorted.append(rows_[from]);
    rows_.swap(sorted);
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList moved;
    moved.reserve(kept.size());
    for (const QModelIndex& i : kept)
        moved.append(createIndex(newPlace[size_t(i.row())], i.column()));
    changePersistentIndexList(kept, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool FileListModel::IsAlreadyListed(const QString& candidate) const {
    bool answer = false;
    for (const QString& row : rows_)
        if (row == candidate)
            answer = true;
    return answer;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    if (role == Qt::DisplayRole)
        return rows_[index.row()];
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
