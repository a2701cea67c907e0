// A game folder with a data folder of images written by the test, every
// report recorded line by line, and the opens of the game-file layer counted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/error_report.h"
#include "gamedata/game_files.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/kit.h"
#include "presentation/graphic_cache.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace graphic_cache_test {

using Report = RecordedReport;

inline std::vector<Report>& Reports() { return RecordedReports(); }

inline int& Opens() {
  static int opens = 0;
  return opens;
}

inline const StreamTable*& InnerTable() {
  static const StreamTable* inner = nullptr;
  return inner;
}

inline GameStream CountingOpen(const char* path, int reserved0, int reserved1, int background) {
  ++Opens();
  return InnerTable()->open(path, reserved0, reserved1, background);
}

// The colour of pixel (x, y) of every test image of `seed`: each pixel its own,
// so a cell's first pixel tells where it was cut.
inline uint32_t PixelColour(int x, int y, int seed) {
  return 0xFF000000u | (static_cast<uint32_t>(seed & 0xFF) << 16) | (static_cast<uint32_t>(x & 0xFF) << 8) |
         static_cast<uint32_t>(y & 0xFF);
}

class GraphicCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    RecordErrorReports();
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
    counting_ = CurrentStreamTable();
    InnerTable() = &CurrentStreamTable();
    counting_.open = CountingOpen;
    SetStreamTable(&counting_);
    Opens() = 0;
    imagesBefore_ = CountLiveImages();
  }
  void TearDown() override {
    ClearGraphicCache();
    SetStreamTable(nullptr);
    ResetProgramState();
  }

  // Writes a w x h PNG of PixelColour(seed) under the data folder.
  void Image(const std::string& name, int w, int h, int seed = 0) {
    KitSurface s = MakeSurface(w, h, true);
    ASSERT_FALSE(s.Empty());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.Row(y)[x] = PixelColour(x, y, seed);
    const std::filesystem::path file = Path(name);
    std::filesystem::create_directories(file.parent_path());
    std::string why;
    ASSERT_TRUE(WriteSurfacePng(s, file.string(), 1, &why)) << why;
  }
  void Bytes(const std::string& name, const std::string& content) { game_.Write("Data/" + name, content); }
  std::filesystem::path Path(const std::string& name) const { return game_.path() / "Data" / name; }

  // The images the cache made since the test began.
  int NewImages() const { return CountLiveImages() - imagesBefore_; }

  static std::vector<int32_t> Handles(const std::string& name) {
    const int32_t id = FindGraphicId(name);
    return id < 0 ? std::vector<int32_t>{} : GraphicCache.handleLists.at(static_cast<size_t>(id));
  }
  static uint32_t FirstPixel(int handle) {
    const KitSurface* s = FindImageSurface(handle);
    return s && !s->Empty() ? s->Row(0)[0] : 0;
  }
  static std::pair<int, int> Size(int handle) {
    int w = 0, h = 0;
    GetImageSize(handle, &w, &h);
    return {w, h};
  }

  TempCurrentFolder here_;
  TempFolder game_;

 private:
  StreamTable counting_{};
  int imagesBefore_ = 0;
};

}  // namespace graphic_cache_test
