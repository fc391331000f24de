/*
 * Builds the list's context menu from the actions the list gave at construction: a checkable
 * thumbnails item, four ordering and removing items greyed while the list is empty, two shell-open
 * items bound to one row, and the preview item. Each item's signal is connected with the menu as
 * context, so the connections end when the caller drops the menu it owns.
 */
#include "ListContextMenu.h"

#include <QMenu>
#include <utility>

namespace vm {

ListContextMenu::ListContextMenu(Actions actions) : actions_(std::move(actions)) {}

std::unique_ptr<QMenu> ListContextMenu::menuFor(QWidget* parent, std::optional<int> row,
                                                int rowCount, bool thumbnailsShown) const {
    auto menu = std::make_unique<QMenu>(parent);
    QMenu* const m = menu.get();
    auto add = [m](const char* text, auto&& slot) {
        QAction* a = m->addAction(QString::fromUtf8(text));
        QObject::connect(a, &QAction::triggered, m, slot);
        return a;
    };
    QAction* thumbs = menu->addAction(QString::fromUtf8(listmenu::ShowThumbnails));
    thumbs->setCheckable(true);
    thumbs->setChecked(thumbnailsShown);
    QObject::connect(thumbs, &QAction::toggled, m, actions_.showThumbnails);
    menu->addSeparator();

    const bool hasRows = rowCount > 0;
    add(listmenu::SortByName, actions_.sortByName)->setEnabled(hasRows);
    add(listmenu::SortByDateTaken, actions_.sortByDateTaken)->setEnabled(hasRows);
    add(listmenu::ReverseOrder, actions_.reverseOrder)->setEnabled(hasRows);
    add(listmenu::RemoveNonJpeg, actions_.removeNonJpeg)->setEnabled(hasRows);
    menu->addSeparator();

    // A row counts only within 0 to rowCount-1; for example row 5 of 3 rows gives r = -1 and greys
    // both open items, so they never act on a missing row.
    const bool onRow = row && *row >= 0 && *row < rowCount;
    const int r = onRow ? *row : -1;
    add(listmenu::OpenContainingFolder, [open = actions_.openContainingFolder, r] {
        open(r);
    })->setEnabled(onRow);
    add(listmenu::OpenImage, [open = actions_.openImage, r] { open(r); })->setEnabled(onRow);
    menu->addSeparator();
    // Preview gets the row as given, even when onRow is false.
    QAction* preview = add(listmenu::PreviewSlideshow,
                           [preview = actions_.previewSlideshow, row] { preview(row); });
    preview->setEnabled(hasRows);
    preview->setShortcut(QKeySequence(Qt::Key_Space));
    preview->setShortcutContext(Qt::WidgetShortcut); // shown as a hint; the list takes the key
    return menu;
}

} // namespace vm
