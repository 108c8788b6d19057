// The user's standard folders, following the XDG base-directory rules.
//
// Every answer is read from the environment at the time of the call, so a
// test that points HOME and the XDG variables elsewhere is obeyed at once.
// Nothing here creates a folder. An answer is empty when neither the XDG
// variable (which must be an absolute path) nor HOME gives one.
#pragma once

#include <QString>

namespace vlm {

// $XDG_DATA_HOME, else ~/.local/share: where applications keep their data.
QString userDataFolder();
// userDataFolder() + "/Vellumine": the library, its covers and other data.
QString applicationSupportFolder();
// The XDG desktop folder: $XDG_DESKTOP_DIR, else the entry of
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop.
QString desktopFolder();
// $XDG_CACHE_HOME, else ~/.cache: the user's cache, shared with other programs
// (the freedesktop thumbnails live below it).
QString userCacheFolder();
// userCacheFolder() + "/Vellumine".
QString cacheFolder();
// ($XDG_CONFIG_HOME, else ~/.config) + "/Vellumine": the settings file.
QString configFolder();
// ($XDG_STATE_HOME, else ~/.local/state) + "/Vellumine": what the program
// leaves for its next run (crash reports).
QString stateFolder();

}  // namespace vlm
