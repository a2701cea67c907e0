/*
 * Runs the scripts' mask operations on the kit's mask layer and records them as rows that can be
 * replayed. Fill and DrawFile create the layer on first use, while Clear and SetUse leave a layer
 * that does not exist alone. Drawing goes through a cache of images by file name, and what was
 * drawn is then recorded in screen pixels. Rebuild runs the rows again in order, with recording
 * off.
 */
#include "presentation/screen_mask.h"

#include <algorithm>
#include <limits>

#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/kit_image.h"

Game_ScreenMask GameScreenMask;

namespace {

constexpr int kRecordFill = -1;
constexpr int kRecordDraw = 1;

}  // namespace

void Game_ScreenMask::Reset() {
  DeleteMaskLayer();
  DeleteAllMaskImages();
  *this = Game_ScreenMask();
}

// history and historyFiles are parallel: both change together here, so a row and its file share an
// index.
void Game_ScreenMask::RecordOperation(int kind, int32_t x, int32_t y, int32_t value, const std::string& name) {
  if (replayEnabled <= 0) return;
  if (kind == kRecordFill) {
    // A fill wipes out everything drawn before it.
    history.clear();
    historyFiles.clear();
    history.push_back({SCREEN_MASK_FILL_ROW, -1, value});
    historyFiles.emplace_back();
  } else if (kind == kRecordDraw) {
    history.push_back({x, y, value});
    historyFiles.push_back(name);
  }
}

void Game_ScreenMask::EnsureCreated() {
  CreateMaskLayer();
  created = 1;
  // A new layer starts its history with a fill of 0; during Rebuild recording is off, so the old
  // rows survive this call.
  RecordOperation(kRecordFill, 0, 0, 0, "");
}

// The file is read once; a file that failed stays failed until Clear or a rebuild.
int32_t Game_ScreenMask::MaskImageOf(const std::string& name) {
  if (auto found = maskImages.find(name); found != maskImages.end()) return found->second;
  const int32_t handle = LoadMaskImage((BasePath + name).c_str());
  maskImages[name] = handle;
  if (handle == -1)
    ShowErrorOverlay(1, TranslateText("■LoadGraphic error:以下のファイルが見つかりません"), name,
                     TranslateText("ファイル読み込みエラー　※このままプレイを続行すると強制終了の恐れがあります"));
  return handle;
}

void Game_ScreenMask::Fill(int value) {
  if (created == 0) EnsureCreated();
  FillMaskLayer(value);
  RecordOperation(kRecordFill, 0, 0, value, "");
}

void Game_ScreenMask::Clear() {
  for (const auto& [name, handle] : maskImages) DeleteMaskImage(handle);
  maskImages.clear();
  if (created != 1) return;
  FillMaskLayer(0);
  RecordOperation(kRecordFill, 0, 0, 0, "");
}

void Game_ScreenMask::DrawFile(int x, int y, int mode, int centred, const std::string& name) {
  if (created == 0) EnsureCreated();
  const int32_t handle = MaskImageOf(name);
  const int64_t scale = WindowScale;
  // The 64-bit product is saturated but kept in 64 bits, so taking off half the image size cannot
  // overflow.
  int64_t px = SaturateInt32(int64_t{x} * scale);
  int64_t py = SaturateInt32(int64_t{y} * scale);
  // An image that failed to load has no size: it is placed without offset.
  int w = 0, h = 0;
  if (centred == 1 && GetMaskImageSize(&w, &h, handle) == 0) {
    px -= w / 2;
    py -= h / 2;
  }
  // The clamp keeps a draw from looking like a fill row: x -6000 at scale 2 gives -12000, stored
  // as -9998.
  const int32_t drawX = std::max(SaturateInt32(px), SCREEN_MASK_MIN_X);
  const int32_t drawY = SaturateInt32(py);
  if (mode != 0 && mode != 1) return;
  DrawIntoMaskLayer(handle, drawX, drawY, mode);
  RecordOperation(kRecordDraw, drawX, drawY, mode, name);
}

void Game_ScreenMask::SetUse(int flag) {
  if (created != 1) return;
  if (flag == 1)
    EnableMaskLayer(1);
  else if (flag == 0 || flag == -1)
    EnableMaskLayer(0);
}

void Game_ScreenMask::Rebuild() {
  // Must come before EnsureCreated, whose recorded fill would otherwise clear the history about to
  // be replayed.
  replayEnabled = 0;
  maskImages.clear();
  DeleteMaskLayer();
  DeleteAllMaskImages();
  created = 0;
  EnsureCreated();
  // Rows hold drawing positions already scaled and centred: they are drawn as they are.
  for (size_t i = 0; i < history.size(); ++i) {
    const auto& row = history[i];
    if (row[0] == SCREEN_MASK_FILL_ROW)
      FillMaskLayer(row[2]);
    else
      DrawIntoMaskLayer(MaskImageOf(i < historyFiles.size() ? historyFiles[i] : std::string()), row[0], row[1], row[2]);
  }
  replayEnabled = 1;
}
