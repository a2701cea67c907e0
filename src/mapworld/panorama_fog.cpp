// The panorama and the fog: loading by image number or by a file-name text
// with optional speed and divisor lines, the per-frame scroll, and drawing in
// four pieces so the image repeats without seams.
#include "mapworld/panorama_fog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gamedata/database.h"
#include "gamedata/error_report.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "messages/messages.h"
#include "platform/int32_range.h"
#include "platform/kit.h"
#include "platform/owned_image.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/token_conversions.h"
#include "shellstate/game_ini.h"
#include "shellstate/game_system.h"

namespace {

// Rows of system-database type 13 give a layer's image (item 0), speeds
// (items 1 and 2) and, when the type has it, the scroll divisor (item 3).
constexpr int32_t kImageType = 13;
constexpr int32_t kFogItemFile = 0, kFogItemSpeedX = 1, kFogItemSpeedY = 2, kFogItemDivisor = 3;
// Special values of a layer's number: no image, or an image taken from the file text. Numbers from
// 0 up are rows of the type above.
constexpr int32_t kNumberNone = -1, kNumberByName = -2;
// Limits a divisor read from the text's last part; one read from a database row is used as it is.
constexpr int32_t kDivisorLimit = 999;

// The screen-record settings and texts of one layer.
struct LayerLink {
  // References, so loading a layer writes its speeds, divisor and file name straight back into the
  // screen record.
  int32_t& number;
  int32_t& speedX;
  int32_t& speedY;
  int32_t& divisor;
  std::string& file;
  bool& changed;
  const char* missingNumberText;
  const char* missingNameText;
  const char* smallText;
};

LayerLink PanoramaLink() {
  return LayerLink{GameScreen.panoramaNumber, GameScreen.panoramaSpeedX, GameScreen.panoramaSpeedY,
                   GameScreen.panoramaMode, GameScreen.panoramaFile, GameSystem.mapView.panoramaChanged,
                   "遠景画像%d番に変更されましたが、画像がありません！",
                   "遠景画像が変更されましたが、以下の画像はありません！",
                   "変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

LayerLink FogLink() {
  return LayerLink{GameScreen.fogNumber, GameScreen.fogSpeedX, GameScreen.fogSpeedY, GameScreen.fogMode,
                   GameScreen.fogFile, GameSystem.mapView.fogChanged,
                   "フォグ画像%d番に変更されましたが、画像がありません！",
                   "フォグ画像が変更されましたが、以下の画像はありません！",
                   "変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

// Keeps the result in 0 to m - 1 where % would go negative: -3 with m = 16 gives 13. m must be
// positive.
int64_t FloorMod(int64_t v, int64_t m) {
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

// A decimal integer at the start of `text` (after blanks, with a sign),
// saturated to 32 bits; 0 without digits.
int32_t ReadDecimal(const std::string& text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  int64_t v = 0;
  // Held at 2^40 after each digit, so a long run of digits cannot overflow before the final
  // saturation.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), 1LL << 40);
  return SaturateInt32(negative ? -v : v);
}

// The size of the whole image of a cached graphic (0 x 0 for a stale id).
void WholeGraphicSize(int32_t graphicId, int32_t* w, int32_t* h) {
  int iw = 0, ih = 0;
  GetImageSize(GetGraphicHandle(graphicId, 0), &iw, &ih);
  *w = iw;
  *h = ih;
}

template <class Layer>
void UpdateLayerScroll(Layer& layer, const LayerLink& link) {
  // The size test also protects FloorMod from a zero divisor.
  if (link.number == kNumberNone || layer.graphicId < 0 || layer.width <= 0 || layer.height <= 0) return;
  // Positions and accumulators count eighths of a pixel, so one repeat of the image is 8 × its
  // size.
  const int64_t w8 = 8LL * layer.width, h8 = 8LL * layer.height;
  const int64_t k = FramesPerTick, d = link.divisor;
  auto axis = [&](int32_t& accumulator, int32_t& position, int64_t speed, int64_t scroll, int64_t shake, int64_t size) {
    // The accumulator carries only the layer's own speed. Map scroll and shake are added afresh
    // each frame, so they leave no drift.
    int64_t acc = static_cast<int64_t>(accumulator) + speed * k + size;
    // Divisor 2 shifts the layer back by the full map scroll, 4 by half of it, a negative one
    // reverses the shift, and 0 unlinks the layer from the map.
    const int64_t t = acc + (d != 0 ? (-2 * scroll) / d : 0) + shake + size;
    const int64_t p = FloorMod(t, size);
    // Takes off whole repeats, which leaves the position unchanged. With size 800 and speed 8 from
    // 0, acc is 808, t is 1608 and p is 8, so acc becomes -792; the next frame gives p = 16.
    if (t > size) acc -= t - p;
    accumulator = SaturateInt32(acc);
    position = static_cast<int32_t>(p);
  };
  axis(layer.accumulatorX, layer.positionX, link.speedX, GameMap.displayX, GameMap.shakeOffsetX, w8);
  axis(layer.accumulatorY, layer.positionY, link.speedY, GameMap.displayY, GameMap.shakeOffsetY, h8);
}

template <class Layer>
void LoadLayerImage(Layer& layer, const LayerLink& link) {
  layer.accumulatorX = layer.accumulatorY = layer.positionX = layer.positionY = 0;
  // Stays -1 when no name is found below, and the Draw methods then skip the layer.
  layer.graphicId = -1;
  layer.width = layer.height = 2;
  const int32_t number = link.number;
  std::string name;
  if (number == kNumberNone) {
    link.file.clear();
  } else if (number == kNumberByName) {
    name = TokensToEscapeText(link.file);
  } else if (number >= 0) {
    name = SystemDatabase.GetString(kImageType, number, kFogItemFile);
    link.speedX = SystemDatabase.GetNumber(kImageType, number, kFogItemSpeedX);
    link.speedY = SystemDatabase.GetNumber(kImageType, number, kFogItemSpeedY);
    // A type without this item leaves the current divisor in force.
    if (SystemDatabase.GetItemCount(kImageType) > kFogItemDivisor)
      link.divisor = SystemDatabase.GetNumber(kImageType, number, kFogItemDivisor);
  }
  if (!name.empty()) {
    if (!LoadGraphic(1, 1, 0, name)) {
      ShowErrorOverlay(1, FormatReportLine(TranslateText(link.missingNumberText), number), name, "");
      link.file.clear();
      // Recorded on failure too; otherwise Draw would try again and show the message every frame.
      layer.loadedNumber = number;
      return;
    }
    layer.graphicId = FindGraphicId(name);
    WholeGraphicSize(layer.graphicId, &layer.width, &layer.height);
    link.file = name;
  }
  layer.loadedNumber = number;
  // Sets a position for the new image at once, since Draw loads and draws in the same call.
  UpdateLayerScroll(layer, link);
}

template <class Layer>
void ApplyLayerName(Layer& layer, const LayerLink& link) {
  // Cleared before loading, so a name that fails is reported once and not on every draw.
  link.changed = 0;
  std::string name;
  if (link.file.find('\n') != std::string::npos) {
    std::string text = link.file;
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const size_t first = text.find('\n');
    name = TokensToEscapeText(text.substr(0, first));
    // Only the name is kept: the setting lines are used once and do not overwrite later speed
    // changes if the name is applied again.
    link.file = name;
    // Then the x speed, the y speed and, in the rest, the divisor, each when present.
    std::string rest = text.substr(first + 1);
    int32_t* targets[2] = {&link.speedX, &link.speedY};
    for (int32_t* target : targets) {
      // Missing lines keep the old settings, but an empty line that has another after it reads as
      // 0. With 4, -2 and 50 after the name, the speeds become 4 and -2 and the divisor 50.
      if (rest.empty()) break;
      const size_t end = rest.find('\n');
      *target = ReadDecimal(rest.substr(0, end));
      rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
    if (!rest.empty()) link.divisor = std::clamp(ReadDecimal(rest), -kDivisorLimit, kDivisorLimit);
  } else {
    name = TokensToEscapeText(link.file);
  }
  if (name.empty()) {
    // An empty name switches the layer off.
    link.number = kNumberNone;
    return;
  }
  if (!LoadGraphic(1, 1, 0, name)) {
    ShowErrorOverlay(1, TranslateText(link.missingNameText), name, "");
    layer.graphicId = -1;
    return;
  }
  layer.graphicId = FindGraphicId(name);
  WholeGraphicSize(layer.graphicId, &layer.width, &layer.height);
  const int scale = std::max(1, WindowScale);
  // The screen size in unscaled pixels, to compare with the image's own size.
  const int screenW = ScreenPixelWidth / scale, screenH = ScreenPixelHeight / scale;
  // The four pieces cover just one image size, so a smaller image leaves part of the screen bare.
  // It is reported but still used.
  if (layer.width < screenW || layer.height < screenH)
    ShowErrorOverlay(1, FormatReportLine(TranslateText(link.smallText), layer.width, layer.height, screenW, screenH),
                     name, TranslateText("このままでは正常に表示されません、画像のサイズを１画面分に増やしてください"));
  layer.accumulatorX = layer.accumulatorY = layer.positionX = layer.positionY = 0;
  link.number = kNumberByName;
  // Matches the number set above, so the next Draw does not load the image again and reset its
  // scroll.
  layer.loadedNumber = kNumberByName;
}

// The four pieces that put image point (0, 0) at (px, py) and repeat the
// image to the right and below: {source x, y, w, h, destination x, y}.
struct Piece {
  int sx, sy, w, h, dx, dy;
};

// For a 100 x 80 image at (30, 20), the pieces are 70x60 at (30, 20), 30x20 at (0, 0), 30x60 at
// (0, 20) and 70x20 at (30, 0). Together they fill 100 x 80 from the origin. px and py must lie
// within 0 to w and 0 to h, or a size turns negative.
void PiecesOf(int px, int py, int w, int h, Piece out[4]) {
  out[0] = {0, 0, w - px, h - py, px, py};
  out[1] = {w - px, h - py, px, py, 0, 0};
  out[2] = {w - px, 0, px, h - py, 0, py};
  out[3] = {0, h - py, w - px, py, px, 0};
}

// A position whose eighths are 4 to 7 moves up to the next whole pixel, so
// that zoomed pieces meet on a pixel boundary.
int32_t RoundedPosition(int32_t position) {
  // 12 has 4 eighths and becomes 16; 11 has 3 and stays, to be cut to pixel 1 by the later
  // division.
  const int32_t eighths = position % 8;
  return eighths >= 4 ? SaturateInt32(int64_t{position} - eighths + 8) : position;
}

template <class Layer>
void DrawLayerImage(Layer& layer, int trans) {
  const int image = GetGraphicHandle(layer.graphicId, 0);
  if (image <= 0 || layer.width <= 0 || layer.height <= 0) return;
  const int64_t scale = std::max(1, WindowScale);
  const int64_t zoom = GameMap.zoom;
  const int w = layer.width, h = layer.height;
  Piece pieces[4];
  // True when window scale and map zoom cancel out to actual size, as with scale 1 and zoom 100,
  // so the pieces are copied without stretching.
  if (zoom * scale == 100) {
    PiecesOf(std::clamp(layer.positionX / 8, 0, w), std::clamp(layer.positionY / 8, 0, h), w, h, pieces);
    for (const Piece& p : pieces)
      if (p.w > 0 && p.h > 0) DrawImagePart(p.dx, p.dy, p.sx, p.sy, p.w, p.h, image, trans);
    return;
  }
  // Stored back, but the next scroll update works the position out again from the accumulator, so
  // the rounding does not build up.
  layer.positionX = RoundedPosition(layer.positionX);
  layer.positionY = RoundedPosition(layer.positionY);
  PiecesOf(std::clamp(layer.positionX / 8, 0, w), std::clamp(layer.positionY / 8, 0, h), w, h, pieces);
  const int64_t zoomX = GameMap.zoomX, zoomY = GameMap.zoomY;
  // Zoom and scale saturate so the products stay within 64 bits and the results within the kit's range.
  const int64_t z = std::clamp<int64_t>(zoom, -1000000, 1000000);
  auto place = [&](int64_t v, int64_t c) {
    c = std::clamp<int64_t>(c, -1000000000, 1000000000);
    // Scales about the centre c, which stays at c × scale. With scale 2, zoom 150 and c = 160, the
    // point 200 goes to 400 + 40 × 50 × 2 / 100 = 440.
    const int64_t placed = v * scale + (v - c) * (z - 100) * scale / 100;
    return static_cast<int>(std::clamp<int64_t>(placed, -1000000000, 1000000000));
  };
  for (const Piece& p : pieces) {
    if (p.w <= 0 || p.h <= 0) continue;
    const OwnedImage piece(DeriveSubImage(p.sx, p.sy, p.w, p.h, image));
    if (!piece) continue;
    // Places both corners instead of a corner and a size: neighbouring pieces compute their shared
    // edge from the same coordinate, so rounding cannot open a gap.
    DrawImageStretched(place(p.dx, zoomX), place(p.dy, zoomY), place(p.dx + p.w, zoomX), place(p.dy + p.h, zoomY),
                       piece.get(), trans);
  }
}

// Kit blend modes.
constexpr int kBlendNone = 0, kBlendAlpha = 1, kBlendAdd = 2, kBlendSubtract = 3, kBlendMultiply = 4;

}  // namespace

// ---- panorama ------------------------------------------------------------------------------------

void Game_Panorama::Reset() {
  // Equal to the "none" number, so any other number in the screen record makes the next Draw load
  // its image. The accumulators are cleared by that load.
  loadedNumber = -1;
  graphicId = -1;
  width = height = 0;
  positionX = positionY = 0;
}

void Game_Panorama::LoadImage() { LoadLayerImage(*this, PanoramaLink()); }
void Game_Panorama::ApplyChangedImage() { ApplyLayerName(*this, PanoramaLink()); }
void Game_Panorama::UpdateScroll() { UpdateLayerScroll(*this, PanoramaLink()); }

void Game_Panorama::Draw() {
  // A changed number is loaded first and a changed name applied after it, so the name's image and
  // speeds win when both are pending.
  if (loadedNumber != GameScreen.panoramaNumber) LoadImage();
  if (GameSystem.mapView.panoramaChanged) ApplyChangedImage();
  if (GameScreen.panoramaNumber == kNumberNone || graphicId < 0) return;
  if (GameIniSettings.SoftModeFlag == 1) SetDrawBlend(kBlendAlpha, 254);
  else SetDrawBlend(kBlendNone, 255);
  DrawLayerImage(*this, 0);
}

// ---- fog -----------------------------------------------------------------------------------------

void Game_Fog::Reset() {
  loadedNumber = -1;
  graphicId = -1;
  width = height = 0;
  positionX = positionY = 0;
  // The fog's divisor is cleared as well, which the panorama's Reset does not do with its own.
  GameScreen.fogMode = 0;
}

void Game_Fog::LoadImage() { LoadLayerImage(*this, FogLink()); }
void Game_Fog::ApplyChangedImage() { ApplyLayerName(*this, FogLink()); }
void Game_Fog::UpdateScroll() { UpdateLayerScroll(*this, FogLink()); }

void Game_Fog::Draw() {
  if (loadedNumber != GameScreen.fogNumber) LoadImage();
  if (GameSystem.mapView.fogChanged) ApplyChangedImage();
  if (GameScreen.fogNumber == kNumberNone || graphicId < 0) return;
  // The upper limit falls to 254 when the flag is 1, the same value the panorama uses then.
  const int opacity = std::clamp(GameScreen.fogOpacity, 0, 255 - (GameIniSettings.SoftModeFlag == 1 ? 1 : 0));
  const int32_t blend = GameScreen.fogBlend;
  // Negative blend values count as 0, and those of 3 and above multiply.
  const int mode = blend <= 0 ? kBlendAlpha : blend == 1 ? kBlendAdd : blend == 2 ? kBlendSubtract : kBlendMultiply;
  SetDrawBlend(mode, opacity);
  DrawLayerImage(*this, 1);
}
