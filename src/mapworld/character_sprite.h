// The display side of one character: the chip sheet (or one tile of the
// tileset), a shadow sheet and layered chips, all from the graphic cache, and
// the per-frame choice of cell, position, blend, bush cut, shadow, tint and
// zoom. The map view owns one sprite per character and draws them in depth
// order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Game_Character;

// Which character a sprite draws. The character is looked up at every use:
// the map's event list and the follower list can move their elements, so a
// pointer kept across frames could point into freed memory.
struct SpriteSubject {
  enum Kind : int8_t { kNone, kPlayer, kFollower, kEvent };
  Kind kind = kNone;
  int32_t index = 0;  // follower slot 0..4 or index into the map's event list

  static SpriteSubject Player() { return {kPlayer, 0}; }
  static SpriteSubject Follower(int32_t slot) { return {kFollower, slot}; }
  static SpriteSubject Event(int32_t index) { return {kEvent, index}; }
  // The character, or null when it does not exist (any more).
  Game_Character* Resolve() const;
};

class Game_CharacterSprite {
 public:
  // Unbound, every field at its initial value.
  Game_CharacterSprite() = default;

  // Initial fields, binds the subject, then loads the images and computes
  // the position once. Draws no pixels: the frame may not be drawn, and a
  // later capture of the screen would show them.
  void Construct(SpriteSubject subject);
  // Loads what the character's graphic changed and places the sprite without
  // drawing (construction, the map view's reset).
  void Place() { Render(false); }
  // The per-frame draw.
  void Draw() { Render(true); }
  // Reloads whatever the character's graphic, shadow or layered chips changed.
  void LoadChipImages();
  // 0 the sheet's columns, 1 its rows, 2 the current cell (a tile: 1, 1, cell).
  int32_t GetChipGridValue(int32_t selector) const;
  void CopyFrom(const Game_CharacterSprite& other) { *this = other; }
  // Frees the lists and the name; the cache keeps the images.
  void Destroy();

  Game_Character* Character() const { return subject.Resolve(); }

  // ---- fields, in record order ----
  int32_t graphicId = -1;
  int32_t cell = 1;
  int32_t shadowCell = 1;
  int32_t shadowGraphicId = -1;
  SpriteSubject subject;
  int32_t screenX = 0, screenY = 0;
  int32_t priority = 0;
  int32_t sortY = 0;
  int32_t opacity = 0;
  int32_t blendMode = 0;
  int32_t loadedGraphicNumber = -1;
  int32_t halfWidth = 0;
  int32_t anchorHeight = 0;
  int32_t shadowHalfWidth = 0;
  int32_t shadowHeight = 0;
  std::string loadedGraphicName;
  uint8_t loadFailed = 0;
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t layout = 0;  // -1 single image, 0 plain sheet, 1 standing column, 2 standing and walking blocks
  int32_t columns = 6;
  int32_t shadowColumns = 0;
  std::vector<int32_t> layerGraphicIds;
  std::vector<std::string> layerNames;
  std::vector<int32_t> layerHalfWidths;
  std::vector<int32_t> layerAnchorHeights;
  std::vector<int32_t> layerCellWidths;
  std::vector<int32_t> layerCellHeights;

 private:
  void Render(bool paint);
  // Loading steps.
  bool LoadBaseImages(Game_Character& c);
  void LoadShadow(Game_Character& c);
  void LoadLayers(Game_Character& c);
  bool LoadLayer(Game_Character& c, size_t i);
  void ResizeLayers(size_t n);
  void ChooseCell(const Game_Character& c);
};
