// The folder a zip archive is unpacked into, and the folders below it that
// its entries name. The folder itself is found through the game-file layer
// (in the fallback when the game folder cannot be written); everything below
// it is opened from its descriptor one component at a time, never through a
// link, so no entry reaches outside it.
//
// Each folder is listed once, when an entry first needs its letter case
// matched, and the listing is kept up to date as entries are made: an
// archive of 100,000 entries costs the same per entry as one of 1,000.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gamedata/game_folder_access.h"

class UnpackFolderTree {
 public:
  // Makes the game folder `folderName` when it is missing and opens it.
  explicit UnpackFolderTree(std::string_view folderName);
  UnpackFolderTree(const UnpackFolderTree&) = delete;
  UnpackFolderTree& operator=(const UnpackFolderTree&) = delete;

  explicit operator bool() const { return static_cast<bool>(root_); }

  // The folder a file entry goes into (lent until the next call) and its
  // name there, in the letter case an entry of that name already has.
  // `relative` is in normal form ("/"-separated, no "." or ".."). Nothing
  // when a folder on the way is a link or no folder, or cannot be made.
  struct Place {
    int folderFd = -1;
    std::string leaf;
  };
  std::optional<Place> PlaceFile(const std::string& relative);
  // Makes the folder `relative` and every folder above it; false as above.
  bool MakeFolder(const std::string& relative);
  // Flushes everything written to the volume, once, at the end.
  bool Sync() const;

 private:
  struct Folder {
    size_t parent = 0;
    std::string stored;  // its name in its parent, as on disk
    bool listed = false;
    std::unordered_map<std::string, std::string> names;  // lower-case name -> stored name, links left out
    std::unordered_map<std::string, size_t> children;    // lower-case name -> folder index
  };

  std::optional<size_t> FolderOf(const std::vector<std::string>& parts, size_t count);
  std::optional<size_t> Child(size_t folder, const std::string& part);
  bool List(size_t folder);
  int DescriptorOf(size_t folder);

  OwnedFd root_;
  std::vector<Folder> folders_;
  std::unordered_map<size_t, OwnedFd> open_;  // a bounded number of open folders
};
