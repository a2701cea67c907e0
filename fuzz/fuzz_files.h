// What the fuzz targets that read whole files share: one temporary folder per
// run (removed at exit), writing the input as a file, a game folder made in
// it, patterned PNG images, reading numbers from the input, and reports that
// neither show boxes nor end the process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gamedata/data_reports.h"
#include "gamedata/error_report.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"

// A folder of this run named after `prefix`, removed when the run ends: in
// memory (/dev/shm) where the system has it, else below /tmp. Targets write
// their input as a file per run; on a busy machine's disk opening a file to
// truncate it took 0.3 ms (most of a map run), in memory it takes microseconds.
inline const std::string& FuzzFolder(const char* prefix) {
  // Never destroyed: the exit handler that removes the folder runs after
  // the static destructors would have.
  static const std::string* const folder = [prefix] {
    const char* made = nullptr;
    std::string pattern;
    for (const char* base : {"/dev/shm/", "/tmp/"}) {
      pattern = std::string(base) + prefix + "_XXXXXX";
      if ((made = mkdtemp(pattern.data()))) break;
    }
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

// Error reports are dropped, and their place is not looked up (no game runs).
inline void QuietErrorReports() {
  static const bool done = [] {
    ErrorReportHooks hooks;
    hooks.show = [](int, std::string, std::string, std::string) {};
    hooks.formatLocation = [](std::string& out) { out.clear(); };
    InstalledErrorReportHooks = hooks;
    return true;
  }();
  (void)done;
}

// The headless kit started, this run's folder as the game's folder with an
// empty "Data" in it, and error reports dropped. Returns the data folder with
// its closing slash.
inline const std::string& StartFuzzGame(const char* prefix) {
  SelectKitBackend(KitBackend::Headless);
  InitKit();
  const std::string& game = FuzzFolder(prefix);
  std::filesystem::create_directories(game + "/Data");
  SetGameFolder(game);
  BasePath = game + "/Data/";
  ErrorReportHooks hooks;
  hooks.show = [](int, std::string, std::string, std::string) {};
  InstalledErrorReportHooks = hooks;
  return BasePath;
}

// A w x h PNG whose pixels all differ in colour and share one alpha.
inline void WriteFuzzPng(const std::string& path, int w, int h, uint32_t alpha = 255) {
  KitSurface s = MakeSurface(w, h, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = (alpha << 24) | static_cast<uint32_t>(x * 7 + y * 131);
  std::string why;
  WriteSurfacePng(s, path, 1, &why);
}

// For LLVMFuzzerInitialize of targets whose later records only longer inputs
// reach: libFuzzer's length control starts from the seeds' length and grows
// it slowly, so a run of minutes stayed at a few records. These inputs are
// made at up to `maxLen` bytes from the start; flags on the command line
// still win (they come after these).
inline void FuzzFullLengthInputs(int* argc, char*** argv, size_t maxLen) {
  static std::vector<std::string> flags;
  static std::vector<char*> args;
  if (!argc || !argv || *argc < 1) return;
  flags = {"-len_control=0", "-max_len=" + std::to_string(maxLen)};
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, {flags[0].data(), flags[1].data()});
  args.push_back(nullptr);
  *argc += 2;
  *argv = args.data();
}

// The int32 at `p`, in the machine's byte order.
inline int32_t FuzzInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Reads int32 values from the input while they last; then 0.
struct FuzzReader {
  const uint8_t* p;
  size_t left;
  int32_t Int() {
    if (left < 4) {
      left = 0;
      return 0;
    }
    const int32_t v = FuzzInt(p);
    p += 4;
    left -= 4;
    return v;
  }
};
