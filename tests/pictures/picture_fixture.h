// Picture tests: a game folder whose data folder holds images written by the
// test, the headless kit at 640 x 480, every report recorded, and a picture
// list the tests fill themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_files.h"
#include "presentation/picture_list.h"
#include "presentation/picture_map_hooks.h"
#include "shell/game_reset.h"
#include "support/game_harness.h"
#include "support/recorded_reports.h"
#include "support/temp_folder.h"

namespace picture_test {

using Report = RecordedReport;

inline std::vector<Report>& Reports() { return RecordedReports(); }

// The bytes a picture writes into a save section.
inline std::vector<uint8_t> Written(const Game_Picture& p) {
  SaveDataBuffer& c = SaveDataCursor;
  c.BeginMeasure();
  p.WriteSave();
  c.BeginWrite(c.position);
  p.WriteSave();
  return c.buffer;
}

// The map the pictures see, set by each test.
struct FakeMap {
  int32_t scrollX = 0, scrollY = 0;  // quarter pixels
  int32_t width = 0, height = 0;     // tiles
  bool loopX = false, loopY = false;
};
inline FakeMap& Map() {
  static FakeMap map;
  return map;
}

constexpr int32_t KEEP = PICTURE_KEEP_VALUE;
constexpr int32_t NEUTRAL = 6579300;  // 100 % on every channel

// The arguments of ShowImage, with the values of a plain show.
struct Show {
  int32_t columns = 1, rows = 1, x = 0, y = 0, pattern = 1, opacity = 255, flags = 0, duration = 0;
  int32_t zoomX = 100, zoomY = 100, angle = 0, anchor = 0, colour = NEUTRAL, delay = 0, relative = 0;
  int32_t kind = PICTURE_KIND_IMAGE;
  std::string name;
  void On(Game_Picture& p) const {
    p.ShowImage(columns, rows, x, y, pattern, opacity, flags, duration, zoomX, zoomY, angle, anchor, colour, delay,
                relative, kind, name);
  }
};

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FreshProgramWithKit(), 0);
    FramesPerTick = 1;
    RecordErrorReports();
    SetGameFolder(game_.str());
    BasePath = game_.str() + "/Data/";
    Map() = FakeMap{};
    InstalledPictureMapHooks.scroll = [](int32_t* x, int32_t* y) {
      *x = Map().scrollX;
      *y = Map().scrollY;
    };
    InstalledPictureMapHooks.sizeInTiles = [](int32_t* w, int32_t* h) {
      *w = Map().width;
      *h = Map().height;
    };
    InstalledPictureMapHooks.loops = [](bool* x, bool* y) {
      *x = Map().loopX;
      *y = Map().loopY;
    };
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
  }
  void TearDown() override { ResetProgramState(); }

  // Writes a w x h PNG under the data folder; every pixel `colour`, or with
  // `cells` each cell of a columns x rows division its own colour.
  void Image(const std::string& name, int w, int h, uint32_t colour = 0xFFFFFFFFu) {
    KitSurface s = MakeSurface(w, h, true, colour);
    WriteImage(name, s);
  }
  void WriteImage(const std::string& name, const KitSurface& s) {
    const std::filesystem::path file = game_.path() / "Data" / name;
    std::filesystem::create_directories(file.parent_path());
    std::string why;
    ASSERT_TRUE(WriteSurfacePng(s, file.string(), 1, &why)) << why;
  }
  void Bytes(const std::string& name, const std::string& content) { game_.Write("Data/" + name, content); }

  // A picture of the live list with this ID (added in ID order).
  static Game_Picture& Picture(int32_t id) {
    if (Game_Picture* p = GamePictureList.Find(id)) return *p;
    auto& list = GamePictureList.pictures;
    auto at = std::lower_bound(list.begin(), list.end(), id,
                               [](const Game_Picture& p, int32_t v) { return p.id < v; });
    at = list.insert(at, Game_Picture());
    at->id = id;
    GamePictureList.RebuildIndex();
    return *at;
  }

  static uint32_t Pixel(int x, int y) { return FindImageSurface(KIT_BACK_SCREEN)->Row(y)[x] & 0xFFFFFFu; }
  static uint32_t ImagePixel(int image, int x, int y) { return FindImageSurface(image)->Row(y)[x] & 0xFFFFFFu; }
  static std::pair<int, int> Size(int image) {
    int w = 0, h = 0;
    GetImageSize(image, &w, &h);
    return {w, h};
  }
  static std::string LastLine1() { return Reports().empty() ? "" : Reports().back().line1; }

  TempCurrentFolder here_;
  TempFolder game_;
};

}  // namespace picture_test
