// The player's folders as the desktop names them: pictures ("user-dirs.dirs")
// and the data home.
#pragma once

#include <string>
#include <string_view>

// The XDG_PICTURES_DIR line of a "user-dirs.dirs" text: a quoted absolute
// path or "$HOME/..." (with `home` put in). Empty when the line is missing,
// damaged, or names the home folder itself (the desktop's way of saying
// "no such folder").
std::string ParsePicturesDir(std::string_view text, const std::string& home);

// The pictures folder: from $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs), else ~/Pictures. Empty when HOME is unset.
std::string PlayerPicturesFolder();

// The base folder for the player's own data: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share. Empty when neither is known.
std::string PlayerDataHome();
