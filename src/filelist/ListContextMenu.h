#pragma once
// The list's context menu (right button, the Menu key, Shift+F10): its texts, for the window
// and for tests, and the menu itself.

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace vm::listmenu {

inline constexpr char ShowThumbnails[] = "&Show Thumbnails";
inline constexpr char SortByName[] = "Sort by &Name";
inline constexpr char SortByDateTaken[] = "Sort by &Date Taken";
inline constexpr char ReverseOrder[] = "&Reverse Order";
inline constexpr char RemoveNonJpeg[] = "Re&move Files That Are Not JPEG Images";
inline constexpr char OpenContainingFolder[] = "Open Containing &Folder";
inline constexpr char OpenImage[] = "Open &Image";
inline constexpr char PreviewSlideshow[] = "&Preview Slideshow";

} // namespace vm::listmenu

namespace vm {

class ListContextMenu {
public:
    // What the items do; the list that holds the menu gives them. A row is 0-based.
    struct Actions {
        std::function<void(bool shown)> showThumbnails;
        std::function<void()> sortByName;
        std::function<void()> sortByDateTaken;
        std::function<void()> reverseOrder;
        std::function<void()> removeNonJpeg;
        std::function<void(int row)> openContainingFolder;
        std::function<void(int row)> openImage;
        std::function<void(std::optional<int> row)> previewSlideshow;
    };

    explicit ListContextMenu(Actions actions);

    // The menu over a list of rowCount rows, for a row (the one under the pointer or the
    // selected one) or for none. Items with nothing to act on are greyed.
    std::unique_ptr<QMenu> menuFor(QWidget* parent, std::optional<int> row, int rowCount,
                                   bool thumbnailsShown) const;

private:
    Actions actions_;
};

} // namespace vm
