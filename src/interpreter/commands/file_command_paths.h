// Where the file commands may act: inside the game folder, on names written
// on Windows ("\" counts as "/", letter case does not matter for existing
// files and folders), never through a link that leads out of the folder.
#pragma once

#include <optional>
#include <string>

// The path to act on for a name that passes the scripts' strict path test
// (no "..", "./", drive, stream, '%' or leading separator); nothing when the
// test or the confinement refuses it.
std::optional<std::string> StrictScriptFilePath(const std::string& name);

// The same with confinement alone: refused are absolute names, network names,
// drives and streams (':'), and ".." components; names that merely look odd
// ("./x", "a//b", "%x%") stay inside the folder and are accepted.
std::optional<std::string> ConfinedScriptFilePath(const std::string& name);

// True when `name` (already checked) lies in the data folder: its normal form
// begins with the data folder's, ignoring letter case, or the file it names
// is, after links, inside the data folder.
bool IsInsideDataFolder(const std::string& name, const std::string& path);
