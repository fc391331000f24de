#pragma once
// The one-column list view of the file list: "JPG File(s)", resizable beyond the view.

#include <QPoint>
#include <QTreeView>
#include <optional>

namespace vm {

class FileListModel;

class FileListView : public QTreeView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* fileList() const;

    std::optional<int> SelectedRow() const;
    void SelectRow(int index);
    std::optional<int> RowAtPoint(const QPoint& pointInViewport) const;
    void ScrollRowIntoView(int index);
};

} // namespace vm
