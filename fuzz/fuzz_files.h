// What the fuzz targets that read whole files share: one temporary folder per
// run (removed at exit), writing the input as a file, and data reports that
// neither show boxes nor end the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "gamedata/data_reports.h"

// A folder of this run below /tmp named after `prefix`, removed when the run ends.
inline const std::string& FuzzFolder(const char* prefix) {
  // Never destroyed: the exit handler that removes the folder runs after
  // the static destructors would have.
  static const std::string* const folder = [prefix] {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    const char* made = mkdtemp(pattern.data());
    auto* path = new std::string(made ? made : "/tmp");
    if (made)
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(FuzzFolder(""), ignored);
      });
    return path;
  }();
  return *folder;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Reports of damaged files are answered at once and never end the process.
inline void QuietDataReports() {
  static const bool done = [] {
    SetDataExitHandler([](int) {});
    SetDataMessageBoxHandler([](const std::string&, const std::string&, int) { return 1; });
    return true;
  }();
  (void)done;
}
