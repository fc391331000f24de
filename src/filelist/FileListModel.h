#pragma once
// The file list: the ordered input files, one path per row. Rows are numbered from 0;
// new rows go to the bottom; the list is never sorted and may hold repeats.

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace vm {

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    // The path of a row; the empty text for a row that does not exist.
    QString pathAt(int row) const;
    void append(const QString& path);
    // Removes a row; a row that does not exist changes nothing.
    void removeAt(int row);
    // Moves the row at from to the position to; the rows between shift by one towards from.
    // Either row not existing changes nothing.
    void moveRow(int from, int to);
    void clear();
    // Exact, case-sensitive comparison with every row.
    bool contains(const QString& path) const;
    const QStringList& paths() const { return paths_; }
    // Puts the rows in a new order: entry i names the row that moves to place i.
    // The selection and every kept index follow their rows. An order that is not a
    // permutation of the rows changes nothing.
    void reorder(const std::vector<int>& order);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Title of the one column, set at start-up.
    void setColumnTitle(const QString& title);

private:
    bool exists(int row) const { return row >= 0 && row < paths_.size(); }

    QStringList paths_;
    QString title_;
};

} // namespace vm
