#pragma once
// The list's context menu (right button, the Menu key, Shift+F10). Its texts, for the window
// and for tests; the menu itself is FileListView::contextMenuFor.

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
