#include "gamedata/unpack_folder_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "gamedata/ascii_case.h"
#include "gamedata/path_separator.h"

namespace {

// Folders kept open at once; past that they are opened again from the top
// when next needed (an archive of many folders stays within the process's
// descriptors).
constexpr size_t kOpenFoldersKept = 128;

bool IsLinkEntryIn(int folderFd, const dirent& e) {
  if (e.d_type != DT_UNKNOWN) return e.d_type == DT_LNK;
  struct stat st;
  return ::fstatat(folderFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode);
}

}  // namespace

UnpackFolderTree::UnpackFolderTree(std::string_view folderName) {
  if (!CreateGameFolderPath(folderName)) return;
  root_ = OwnedFd(OpenGameFolderDirectory(folderName));
  folders_.emplace_back();
}

int UnpackFolderTree::DescriptorOf(size_t folder) {
  if (folder == 0) return root_.Get();
  const auto open = open_.find(folder);
  if (open != open_.end()) return open->second.Get();
  if (open_.size() >= kOpenFoldersKept) open_.clear();
  const int parent = DescriptorOf(folders_[folder].parent);
  if (parent < 0) return -1;
  // One component beneath a folder already opened this way; a link in its
  // place (swapped in since the listing) is not followed.
  OwnedFd fd(::openat(parent, folders_[folder].stored.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return -1;
  return open_.emplace(folder, std::move(fd)).first->second.Get();
}

bool UnpackFolderTree::List(size_t folder) {
  if (folders_[folder].listed) return true;
  const int at = DescriptorOf(folder);
  if (at < 0) return false;
  // The folder this tree already opened beneath the game folder, opened again
  // only to be listed: no name a game gives is resolved here.
  DIR* dir = ::fdopendir(::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return false;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name != "." && name != ".." && !IsLinkEntryIn(::dirfd(dir), *e)) names.emplace_back(name);
  }
  ::closedir(dir);
  // Names that differ only in case: the first in byte order wins, as for
  // every other name the game gives.
  std::sort(names.begin(), names.end());
  Folder& f = folders_[folder];
  for (std::string& n : names) f.names.emplace(LowerAsciiText(n), std::move(n));
  f.listed = true;
  return true;
}

std::optional<size_t> UnpackFolderTree::Child(size_t folder, const std::string& part) {
  const std::string lower = LowerAsciiText(part);
  if (const auto known = folders_[folder].children.find(lower); known != folders_[folder].children.end()) {
    return known->second;
  }
  if (!List(folder)) return std::nullopt;
  const int at = DescriptorOf(folder);
  if (at < 0) return std::nullopt;
  Folder child;
  child.parent = folder;
  const auto stored = folders_[folder].names.find(lower);
  if (stored == folders_[folder].names.end()) {
    // A name the listing left out (a link) or one made meanwhile fails here.
    if (::mkdirat(at, part.c_str(), 0777) != 0) return std::nullopt;
    child.stored = part;
    child.listed = true;  // new and empty
    folders_[folder].names.emplace(lower, part);
  } else {
    child.stored = stored->second;
  }
  const size_t index = folders_.size();
  folders_.push_back(std::move(child));
  if (DescriptorOf(index) < 0) {
    folders_.pop_back();
    return std::nullopt;
  }
  folders_[folder].children.emplace(lower, index);
  return index;
}

std::optional<size_t> UnpackFolderTree::FolderOf(const std::vector<std::string>& parts, size_t count) {
  if (!root_) return std::nullopt;
  size_t folder = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::optional<size_t> next = Child(folder, parts[i]);
    if (!next) return std::nullopt;
    folder = *next;
  }
  return folder;
}

std::optional<UnpackFolderTree::Place> UnpackFolderTree::PlaceFile(const std::string& relative) {
  const std::vector<std::string> parts = SplitSlashComponents(relative);
  if (parts.empty()) return std::nullopt;
  const std::optional<size_t> folder = FolderOf(parts, parts.size() - 1);
  if (!folder || !List(*folder)) return std::nullopt;
  const std::string lower = LowerAsciiText(parts.back());
  Folder& f = folders_[*folder];
  if (f.children.count(lower)) return std::nullopt;  // a folder of that name
  const std::string leaf = f.names.emplace(lower, parts.back()).first->second;
  const int at = DescriptorOf(*folder);
  if (at < 0) return std::nullopt;
  return Place{at, leaf};
}

bool UnpackFolderTree::MakeFolder(const std::string& relative) {
  const std::vector<std::string> parts = SplitSlashComponents(relative);
  return FolderOf(parts, parts.size()).has_value();
}

bool UnpackFolderTree::Sync() const { return root_ && ::syncfs(root_.Get()) == 0; }
