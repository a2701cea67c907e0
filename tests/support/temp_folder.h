// A fresh empty folder under the system's temporary folder, removed with its
// contents when the object goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // The path of a name below the folder, as text.
  std::string operator/(const std::string& relative) const { return str() + "/" + relative; }
  // Writes a file below the folder (creating its parent folders) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Writes `bytes` as the whole file, creating its parent folders.
void WriteFileBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& file);

// Restores the current folder on destruction.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder);
  ~ScopedCurrentFolder();

 private:
  std::filesystem::path previous_;
};

// A fresh temporary folder as the current folder while the object lives, for
// tests whose code writes into the current folder (the error log of a report,
// the kit's log, screenshots): nothing lands where the test was started.
class TempCurrentFolder {
 public:
  TempCurrentFolder() : here_(folder_.path()) {}
  const TempFolder& folder() const { return folder_; }

 private:
  TempFolder folder_;  // made before the change of folder, removed after the change back
  ScopedCurrentFolder here_;
};

// Width and height from a PNG file's header; false when it is no PNG.
bool ReadPngSize(const std::filesystem::path& file, int* width, int* height);
