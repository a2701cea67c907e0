// Where the file commands may act: inside the game folder, on names written
// on Windows ("\" counts as "/", letter case does not matter for existing
// files and folders), never through a link that leads out of the folder.
#pragma once

#include <optional>
#include <string>

// The name to act on, in its normal form below the game folder, for a name
// that passes the scripts' strict path test (no "..", "./", drive, stream,
// '%' or leading separator) and does not lead outside the game folder through
// links; nothing when either refuses it. The operation itself opens the name
// through the game folder's confinement (game_folder_access.h).
std::optional<std::string> StrictScriptFilePath(const std::string& name);

// The same with confinement alone: refused are absolute names, network names,
// drives and streams (':'), ".." components and names that lead outside
// through links; names that merely look odd ("./x", "a//b", "%x%") stay
// inside the folder and are accepted.
std::optional<std::string> ConfinedScriptFilePath(const std::string& name);

// True when `name` (already checked) lies in the data folder: its normal form
// begins with the data folder's, ignoring letter case, or the folder that
// holds what it names is, after links, the data folder or below it.
bool IsInsideDataFolder(const std::string& name);
