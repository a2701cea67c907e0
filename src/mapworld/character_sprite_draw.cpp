// Character sprites: the per-frame cell choice and drawing (position, blend,
// shadow, tint, bush cut, layered chips and zoom).
#include <algorithm>
#include <cstdlib>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "mapworld/character_sprite.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "platform/int32_range.h"
#include "platform/kit_draw.h"
#include "platform/kit_image.h"
#include "platform/owned_image.h"
#include "presentation/game_screen.h"
#include "presentation/graphic_cache.h"
#include "presentation/screen_mask.h"
#include "shellstate/game_ini.h"

namespace {

// Positions and sizes are worked out in 64 bits and kept within this bound,
// so hostile zoom, shake or offsets never overflow when scaled for drawing.
constexpr int64_t kCoordLimit = int64_t{1} << 26;

int32_t Sat(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// The map zoom around its centre: 100 is normal size.
struct Zoom {
  int64_t z = 100, cx = 0, cy = 0;
  int32_t X(int64_t x) const { return Sat(x + (x - cx) * (z - 100) / 100); }
  int32_t Y(int64_t y) const { return Sat(y + (y - cy) * (z - 100) / 100); }
  int32_t Size(int64_t s) const { return Sat(s * z / 100); }
};

// The colour change of a flash or pulse, per channel (red, green, blue).
struct Tint {
  bool active = false;
  int32_t delta[3] = {0, 0, 0};
};

// Truncated toward zero and saturated to 32 bits.
int32_t TruncToInt32(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Component(int32_t packed, int channel) { return (packed >> (16 - 8 * channel)) & 0xFF; }

Tint TintOf(const Game_Character& c) {
  Tint t;
  t.active = c.tintRemaining >= 1 || c.pulsePeriod >= 1;
  if (!t.active) return t;
  const int64_t f = int64_t{c.tintRemaining} * 1000 / std::max<int64_t>(1, c.tintDuration);
  const int64_t period = std::max<int64_t>(1, c.pulsePeriod);
  int64_t g = f;
  if (c.pulseMode == 0) g = std::llabs(int64_t{c.pulsePhase} - c.pulsePeriod) * 1000 / period;
  if (c.pulseMode == 1) g = (int64_t{c.pulsePeriod} - c.pulsePhase) * 1000 / period;
  // Counters a script set far out of range give huge rates: the deltas
  // saturate instead of overflowing (the brightness clamps them anyway).
  for (int ch = 0; ch < 3; ++ch) {
    const int32_t flash = TruncToInt32(static_cast<double>((Component(c.tintColor, ch) - 100) * f / 1000) * 2.55);
    t.delta[ch] = TruncToInt32(static_cast<double>((Component(c.pulseColor, ch) - 100) * g / 1000) * 2.55 + flash);
  }
  return t;
}

int Brightness(int32_t base, int32_t delta) { return static_cast<int>(std::min<int64_t>(255, int64_t{base} + delta)); }

void SetTintBrightness(const Tint& t, int32_t base) {
  SetDrawBrightness(Brightness(base, t.delta[0]), Brightness(base, t.delta[1]), Brightness(base, t.delta[2]));
}

// Platform blend modes of the character blend modes 0..3, blended.
constexpr int kBlendedMode[4] = {1, 2, 3, 11};

bool IsKnownBlend(int32_t mode) { return mode >= 0 && mode <= 3; }

// One image of the sprite: the base sheet or a layered chip.
struct SheetPart {
  int32_t graphicId;
  int32_t halfWidth, anchorHeight, cellWidth, cellHeight;
};

// Where the sprite goes this frame, in game pixels, zoomed.
struct Placement {
  bool stretched;
  int32_t x, y;  // the anchor (horizontal centre, bottom)
  int32_t scale;
  Zoom zoom;
};

void DrawCell(const SheetPart& s, int32_t cell, const Placement& p) {
  if (cell < 1 || cell >= GetGraphicHandleCount(s.graphicId)) return;
  const int image = GetGraphicHandle(s.graphicId, cell);
  if (!p.stretched) {
    DrawImage(p.x - s.halfWidth, p.y - s.anchorHeight, image, 1);
    return;
  }
  const int64_t hw = p.zoom.Size(s.halfWidth), ah = p.zoom.Size(s.anchorHeight), k = p.scale;
  DrawImageStretched(SaturateInt32((p.x - hw) * k), SaturateInt32((p.y - ah) * k), SaturateInt32((p.x + hw) * k),
                     SaturateInt32(int64_t{p.y} * k), image, 1);
}

// A rectangle: left, top, width, height.
struct Rect {
  int64_t x, y, w, h;
};

// Draws the source rectangle `src` of the whole sheet into `dst` (stretched)
// or at dst's corner (not stretched). The source is first cut to the image:
// a cell shorter than the cut would otherwise read above it, and the
// destination shrinks by the same share.
void DrawSheetPart(int32_t graphicId, Rect src, Rect dst, const Placement& p) {
  const int sheet = GetGraphicHandle(graphicId, 0);
  int w = 0, h = 0;
  if (GetImageSize(sheet, &w, &h) != 0) return;
  const int64_t left = std::max<int64_t>(src.x, 0), top = std::max<int64_t>(src.y, 0);
  const int64_t right = std::min<int64_t>(src.x + src.w, w), bottom = std::min<int64_t>(src.y + src.h, h);
  if (src.w <= 0 || src.h <= 0 || right <= left || bottom <= top || dst.w <= 0 || dst.h <= 0) return;
  if (!p.stretched) {
    DrawImagePart(SaturateInt32(dst.x + left - src.x), SaturateInt32(dst.y + top - src.y), static_cast<int>(left),
                  static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top), sheet, 1);
    return;
  }
  const int64_t x1 = dst.x + (left - src.x) * dst.w / src.w, x2 = dst.x + (right - src.x) * dst.w / src.w;
  const int64_t y1 = dst.y + (top - src.y) * dst.h / src.h, y2 = dst.y + (bottom - src.y) * dst.h / src.h;
  const OwnedImage part(DeriveSubImage(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                       static_cast<int>(bottom - top), sheet));
  const int64_t k = p.scale;
  DrawImageStretched(SaturateInt32(x1 * k), SaturateInt32(y1 * k), SaturateInt32(x2 * k), SaturateInt32(y2 * k),
                     part.get(), 1);
}

// The part of a cell below (lower) or above the bush line.
void DrawBushPart(const SheetPart& s, int32_t col, int32_t row, bool lower, const Placement& p) {
  const int64_t t = TileSize(), cut = t / 2;
  const int64_t cw = s.cellWidth, ch = s.cellHeight;
  const Rect src = lower ? Rect{col * cw, (row + 1) * ch - cut, cw, cut} : Rect{col * cw, row * ch, cw, ch - cut};
  if (!p.stretched) {
    const int64_t top = p.y - s.anchorHeight + (lower ? ch - cut : 0);
    DrawSheetPart(s.graphicId, src, Rect{p.x - s.halfWidth, top, src.w, src.h}, p);
    return;
  }
  const Zoom& z = p.zoom;
  const int64_t b = z.z * t / 200;
  const int64_t left = p.x - z.Size(s.halfWidth), top = p.y - z.Size(s.anchorHeight);
  const int64_t cwz = z.Size(cw), chz = z.Size(ch);
  const Rect dst = lower ? Rect{left, top + chz - b, cwz, b} : Rect{left, top, cwz, chz - b};
  DrawSheetPart(s.graphicId, src, dst, p);
}

// The character's opacity with its fade applied, saturated to 32 bits. Soft
// mode keeps an opaque character one step below fully opaque.
int32_t FadedOpacity(const Game_Character& c) {
  const int32_t soft = GameIniSettings.SoftModeFlag == 1 ? 1 : 0;
  // 128 bits: a 33-bit span times a 32-bit counter.
  const __int128 fade = __int128{c.fadeTarget} - (__int128{c.fadeTarget} - c.fadeStart) * c.fadeRemaining /
                                                    std::max<int64_t>(1, c.fadeDuration);
  const __int128 sum = std::min<int64_t>(c.opacity, 255 - soft) + fade;
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

// The blend the sprite draws with: plain when opaque and out of any bush, else
// its own mode, in a bush at a third of its opacity.
void SetSpriteBlend(int32_t blendMode, int32_t opacity, bool bush) {
  const int32_t divisor = bush ? 3 : 1;
  if (blendMode == 0 && opacity == 255 && !bush) SetDrawBlend(0, 255);
  else if (IsKnownBlend(blendMode)) SetDrawBlend(kBlendedMode[blendMode], opacity / divisor);
}

// Where the sprite and its sort line go this frame, zoomed and moved by the
// screen's vertical offset; false when the sprite lies wholly off the screen.
bool PlaceOnScreen(const Game_CharacterSprite& s, Placement& place, int64_t& sortZ) {
  const int64_t t = TileSize();
  place = Placement{WindowScale != 1 || GameMap.zoom != 100, 0, 0, std::max(WindowScale, 1),
                    Zoom{GameMap.zoom, GameMap.zoomX, GameMap.zoomY}};
  const Zoom& z = place.zoom;
  place.x = z.X(s.screenX);
  place.y = z.Y(s.screenY);
  sortZ = z.Y(s.sortY);
  const int64_t cwz = z.Size(s.cellWidth), chz = z.Size(s.cellHeight);
  if (place.x + cwz < -t || place.x - cwz > GameScreenWidth() + t || sortZ < -4 * t ||
      place.y - chz > GameScreenHeight() + t)
    return false;
  place.y = Sat(int64_t{place.y} + GameScreen.characterDrawOffset);
  sortZ = Sat(sortZ + GameScreen.characterDrawOffset);
  return true;
}

// The shadow on the sort line, narrower and flatter the higher the character
// flies; its cell is kept within the shadow sheet even when the game hides
// shadows.
void DrawShadow(Game_CharacterSprite& s, const Game_Character& c, const Placement& place, int64_t sortZ) {
  if (s.shadowGraphicId == -1) return;
  const int32_t count = GetGraphicHandleCount(s.shadowGraphicId);
  if (count < 2) return;
  s.shadowCell = std::clamp(s.shadowCell, 1, count - 1);
  if (GameInfo.Byte(GIB_Shadows) != 1) return;
  const Zoom& z = place.zoom;
  const int64_t a = std::max(0, c.altitude), shw = z.Size(s.shadowHalfWidth), sh = z.Size(s.shadowHeight);
  const int64_t v = std::min(shw / 2, a / 8), h = std::min(4 * shw / 5, a / 4), k = place.scale;
  DrawImageStretched(SaturateInt32((place.x - shw + h) * k), SaturateInt32((sortZ - sh + v) * k),
                     SaturateInt32((place.x + shw - h) * k), SaturateInt32((sortZ - v) * k),
                     GetGraphicHandle(s.shadowGraphicId, s.shadowCell), 1);
}

// The base sheet and the layered chips that are set, in drawing order.
std::vector<SheetPart> SheetParts(const Game_CharacterSprite& s) {
  std::vector<SheetPart> parts;
  parts.reserve(1 + s.layerGraphicIds.size());
  parts.push_back({s.graphicId, s.halfWidth, s.anchorHeight, s.cellWidth, s.cellHeight});
  for (size_t i = 0; i < s.layerGraphicIds.size(); ++i)
    if (s.layerGraphicIds[i] != -1)
      parts.push_back({s.layerGraphicIds[i], s.layerHalfWidths[i], s.layerAnchorHeights[i], s.layerCellWidths[i],
                       s.layerCellHeights[i]});
  return parts;
}

// Every part's whole cell; a tint draws them once more, added on top.
void DrawWholeParts(const std::vector<SheetPart>& parts, int32_t cell, const Placement& place, const Tint& tint) {
  if (tint.active) SetTintBrightness(tint, 255);
  for (const SheetPart& s : parts) DrawCell(s, cell, place);
  if (!tint.active) return;
  SetDrawBlend(2, 255);
  SetTintBrightness(tint, 0);
  for (const SheetPart& s : parts) DrawCell(s, cell, place);
  // Not a saver: the additive blend stays, and a sprite of an unknown blend mode drawn next keeps it.
  GameScreen.ApplyTone(0, 0);
}

// Every part's share of the cell below (lower) or above the bush line.
void DrawBushParts(const std::vector<SheetPart>& parts, int32_t col, int32_t row, bool lower, const Placement& p) {
  for (const SheetPart& s : parts) DrawBushPart(s, col, row, lower, p);
}

// Every part cut at the bush line: the part in the bush at the blend already
// set, the part above it at the sprite's own blend and opacity; a tint draws
// both once more, added on top.
void DrawBushCutParts(const std::vector<SheetPart>& parts, int32_t col, int32_t row, int32_t blendMode,
                      int32_t opacity, const Placement& place, const Tint& tint) {
  if (tint.active) SetTintBrightness(tint, 255);
  DrawBushParts(parts, col, row, true, place);
  // Every mode, known or not, sets the mode one above it: an unknown one
  // does not keep the lower part's blend for the upper part.
  SetDrawBlend(blendMode + 1, opacity);
  DrawBushParts(parts, col, row, false, place);
  if (!tint.active) return;
  SetDrawBlend(2, 255);
  SetTintBrightness(tint, 0);
  DrawBushParts(parts, col, row, true, place);
  SetDrawBlend(2, opacity);
  DrawBushParts(parts, col, row, false, place);
  // Not a saver, as above: the additive blend stays for the next sprite.
  GameScreen.ApplyTone(0, 0);
}

}  // namespace

void Game_CharacterSprite::ChooseCell(const Game_Character& c) {
  if (loadedGraphicNumber >= 0) return;  // a tile keeps graphic number + 1
  if (layout < 0) {
    cell = 1;
    return;
  }
  const bool animating = c.WasMovingRecently() || c.walkInPlace == 1;
  const int64_t d = c.direction, p = c.pattern, cols = columns, sc = shadowColumns;
  const int64_t patterns = GameInfo.Byte(GIB_ChipPatterns);
  const bool diagonal = c.eightDirectionChip && (d & 1);
  int64_t r = (d - 2) / 2;
  if (diagonal) r = d < 5 ? (d - 1) / 2 : (d - 3) / 2;
  const int64_t half = diagonal ? cols / 2 : 0;
  int64_t chosen = r * cols + half;
  if (layout == 1) chosen += animating ? p + 2 : 1;
  else if (layout == 2) chosen += (animating ? (diagonal ? cols / 4 : patterns) : 0) + p + 1;
  else chosen += p + 1;
  cell = SaturateInt32(chosen);
  shadowCell = SaturateInt32(r * sc + (diagonal ? sc / 2 : 0) + p + 1);
  if (c.cellOverride >= 1 && c.cellOverride < GetGraphicHandleCount(graphicId)) cell = c.cellOverride;
}

void Game_CharacterSprite::Render(bool paint) {
  Game_Character* c = Character();
  if (!c) return;
  LoadChipImages();
  c->sprite = this;
  if (loadFailed) return;
  if (paint) GameScreenMask.SetUse(c->masked);
  ChooseCell(*c);
  screenX = SaturateInt32(int64_t{c->GetScreenX(true)} + GameMap.shakeOffsetX);
  screenY = SaturateInt32(int64_t{c->GetScreenY(true)} + GameMap.shakeOffsetY);
  sortY = SaturateInt32(int64_t{c->GetSortY()} + GameMap.shakeOffsetY);
  priority = c->GetPriorityBoost();
  opacity = FadedOpacity(*c);
  blendMode = c->blendMode;
  if (!paint || opacity == 0) return;

  const bool bush = GameMap.IsBushCell(c->x, c->y) && c->jumpCount == 0 && c->altitude < 1;
  SetSpriteBlend(blendMode, opacity, bush);
  if (graphicId == -1 || cell < 1 || cell >= GetGraphicHandleCount(graphicId)) return;
  Placement place{};
  int64_t sortZ = 0;
  if (!PlaceOnScreen(*this, place, sortZ)) return;
  DrawShadow(*this, *c, place, sortZ);

  const Tint tint = TintOf(*c);
  const std::vector<SheetPart> parts = SheetParts(*this);
  if (!bush) {
    DrawWholeParts(parts, cell, place, tint);
  } else if (columns > 0) {
    DrawBushCutParts(parts, (cell - 1) % columns, (cell - 1) / columns, blendMode, opacity, place, tint);
  }
}
