// The folders of the desktop user the program runs for, as the desktop's base-directory
// and user-directory conventions name them.
#pragma once

#include <string>

// $XDG_DATA_HOME, else ~/.local/share.
std::string userDataHome();
// $XDG_PICTURES_DIR from the environment, else from ~/.config/user-dirs.dirs, else the
// home folder.
std::string userPicturesFolder();
// The folder that holds the running program file ("" when the system does not say).
std::string programFolder();
