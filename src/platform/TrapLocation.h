#pragma once
// Where a trapped procedure lives, as the "Application Error" box names it:
//
//   ErrorTrap trap(desktop, TrapLocation(trapsite::ConvertButton));
//   // ... "in Kestrowin2021/08/31.Form1.PushButton5_Click at line 130"
//
// Every procedure with a trap or an untrapped handler has its site here, under the name of
// its role; the box shows the module and the procedure by their form names.

#include <QString>

namespace vm {

// One trapped procedure: the module that holds it and the procedure's name in it.
struct TrapSite {
    const char* module;
    const char* procedure;
};

namespace trapsite {

// The modules.
inline constexpr char MainForm[] = "Kestrowin2021/08/31.Form1";
inline constexpr char FolderAdding[] = "Tollbrand2021/08/31.AddFolder";

// The main window's start-up and its handlers.
inline constexpr TrapSite Startup{MainForm, "Form_Load"};
inline constexpr TrapSite HelpButton{MainForm, "PushButton1_Click"};
inline constexpr TrapSite OutputFolderButton{MainForm, "PushButton2_Click"};
inline constexpr TrapSite AddFilesButton{MainForm, "PushButton3_Click"};
inline constexpr TrapSite AddFolderButton{MainForm, "PushButton4_Click"};
inline constexpr TrapSite ConvertButton{MainForm, "PushButton5_Click"};
inline constexpr TrapSite ClearListButton{MainForm, "PushButton6_Click"};
inline constexpr TrapSite SamplesButton{MainForm, "PushButton7_Click"};
inline constexpr TrapSite MovieOptionsButton{MainForm, "PushButton8_Click"};
inline constexpr TrapSite ManyToOneOption{MainForm, "Option1_Click"};
inline constexpr TrapSite OneToOneOption{MainForm, "Option2_Click"};
inline constexpr TrapSite SaveToFolderOption{MainForm, "Option3_Click"};
inline constexpr TrapSite SaveBesideSourceOption{MainForm, "Option4_Click"};
inline constexpr TrapSite DelayText{MainForm, "Text1_Change"};
inline constexpr TrapSite OutputFolderText{MainForm, "Text2_Change"};
inline constexpr TrapSite ShowThumbnailsChoice{MainForm, "ListView1_ShowThumbnails"};

// The walk through a folder tree.
inline constexpr TrapSite FolderWalk{FolderAdding, "GetSubDirectories2016"};

} // namespace trapsite

// The location text of a site: "in ", module, ".", procedure, " ".
QString TrapLocation(const TrapSite& site);

} // namespace vm
