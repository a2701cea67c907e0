// Finding files whose names differ in letter case from the name asked for.
// Game data made on Windows names its files without regard to case; the file
// system here does not. Folder listings are cached and re-read when a folder
// changes.
#pragma once

#include <string>
#include <vector>

// The real name of an entry of `folder` whose name equals `name` when a-z and
// A-Z are taken as equal; an exact match wins. Empty when there is none.
std::string FindFolderEntryNoCase(const std::string& folder, const std::string& name);

// Joins `components` below `base`, each found without regard to case. False
// when one of them is missing.
bool ResolvePathNoCase(const std::string& base, const std::vector<std::string>& components, std::string* real);

// Forgets every cached listing.
void ClearFolderCache();
