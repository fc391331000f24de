#pragma once
// The file list: the ordered input files, one path per row. Rows are numbered from 1;
// new rows go to the bottom; the list is never sorted and may hold repeats.

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace vm {

class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr);

    void AppendRow(const QString& path);
    void RemoveRow(int index);
    void ClearRows();
    int RowCount() const { return int(rows_.size()); }
    QString RowText(int index) const;
    void SetRowText(int index, const QString& text);
    // Moves the row at from to the position to; the rows between shift by one towards from.
    void MoveRow(int from, int to);
    // Exact, case-sensitive comparison with every row.
    bool IsAlreadyListed(const QString& candidate) const;
    const QStringList& rows() const { return rows_; }
    // Puts the rows in a new order: entry i names the row (0-based) that moves to place i.
    // The selection and every kept index follow their rows. An order that is not a
    // permutation of the rows changes nothing.
    void ReorderRows(const std::vector<int>& order);

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Title of the one column, set at start-up.
    void setColumnTitle(const QString& title);

private:
    QStringList rows_;
    QString title_;
};

} // namespace vm
