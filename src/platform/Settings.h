#pragma once
// Every setting the program keeps, in one table: the key it is stored under and the text a
// read gives while the key is absent. The keys are the names existing stores hold: they never
// change. Truth values are stored as "True" and "False" (see ToTruthValue).

namespace vm {

struct Setting {
    const char* key;
    // The text read while the key is absent; null for the one default that is worked out
    // when it is read (the output folder's, the user's desktop folder).
    const char* defaultValue;
};

namespace setting {

// The options panel.
inline constexpr Setting Text2{"Text2", nullptr}; // the output folder, as typed
inline constexpr Setting Delay{"Delay", "1"};     // seconds per image, as typed
inline constexpr Setting Option1{"Option1", "1"}; // many to one
inline constexpr Setting Option2{"Option2", "0"}; // one to one
inline constexpr Setting Option3{"Option3", "1"}; // results saved to the chosen folder
inline constexpr Setting Option4{"Option4", "0"}; // results saved beside each image

// The last folders and extension the folder buttons were given.
inline constexpr Setting LastFolderDot{"LastFolderDot", ""}; // the output folder's button
inline constexpr Setting LastFolder{"LastFolder", ""};       // "Add All JPG File(s) In Folder"
inline constexpr Setting Extension{"Extension", "jpg"};      // the same button's extension

// The scrambled record of the sample images, built at the first start.
inline constexpr Setting Snapshot{"Snapshot", ""};

// The list's look: thumbnails before the paths.
inline constexpr Setting ShowThumbnails{"ShowThumbnails", "False"};

// The movie's options (see MovieOptions).
inline constexpr Setting MovieSize{"MovieSize", "original"};           // "original" or "WxH"
inline constexpr Setting MovieFit{"MovieFit", "shrink"};               // shrink, contain, cover
inline constexpr Setting MovieBackground{"MovieBackground", "FFFFFF"}; // RRGGBB
inline constexpr Setting Crossfade{"Crossfade", "0"};                  // seconds
inline constexpr Setting Music{"Music", ""};                           // a path, or empty
inline constexpr Setting SpreadOverMusic{"SpreadOverMusic", "False"};  // True, False
inline constexpr Setting AtEnd{"AtEnd", "loop"};                       // loop, stop
inline constexpr Setting Advance{"Advance", "time"};                   // time, click, both

// All of them, for the checks that go through every one.
inline constexpr Setting All[] = {
    Text2,     Delay,     LastFolderDot,   LastFolder,     Option1,   Option2,  Option3,
    Option4,   Extension, Snapshot,        ShowThumbnails, MovieSize, MovieFit, MovieBackground,
    Crossfade, Music,     SpreadOverMusic, AtEnd,          Advance};

} // namespace setting

} // namespace vm
