// The display of the current map: one sprite for the player, five for the
// followers, one per map event, the tile map, the panorama and the fog, drawn
// back to front with the characters in depth order. A member of the scene
// object for the whole run.
#pragma once

#include <cstdint>
#include <vector>

#include "mapworld/character_sprite.h"
#include "mapworld/panorama_fog.h"
#include "mapworld/sprite_order.h"
#include "mapworld/tile_map.h"

class Game_Character;

constexpr int MAP_VIEW_FOLLOWER_SPRITES = 5;

class Game_MapView {
 public:
  // Unbound sprites and empty lists; Construct builds it for the current map.
  Game_MapView() = default;
  ~Game_MapView();
  Game_MapView(const Game_MapView&) = delete;
  Game_MapView& operator=(const Game_MapView&) = delete;

  // Fresh members, then Reset.
  void Construct();
  // Rebuilds every sprite, the tile map, the panorama and the fog for the
  // current map, and publishes this view.
  void Reset();
  // Panorama and fog scroll, once per frame.
  void UpdateScroll();
  // Panorama, pictures below, tiles, characters with the level tiles, tiles
  // above, fog.
  void Draw();
  // Reloads the chip images of every event sprite.
  void ReloadEventSprites();
  // Memberwise: the sprite order, the event sprites, the tile map, the
  // follower sprites, the player sprite.
  void Destroy();

  // The sprite drawing `character`, or null when this view has none for it.
  Game_CharacterSprite* SpriteOf(const Game_Character* character);

  // ---- fields, in record order ----
  Game_CharacterSprite playerSprite;
  std::vector<Game_CharacterSprite> followerSprites;
  Game_TileMap tileMap;
  Game_Panorama panorama;
  Game_Fog fog;
  std::vector<Game_CharacterSprite> eventSprites;
  Game_SpriteOrder spriteOrder;

 private:
  // The frame's start pixel: the map's vertical scroll brought into the map.
  int32_t StartPixel() const;
  void DrawItem(int32_t item);
  void UnbindCharacters();
};

// The view the game draws (set by Reset, cleared when it goes): the
// set-variable queries reach the sprites and the tile map through it.
extern Game_MapView* CurrentMapView;
