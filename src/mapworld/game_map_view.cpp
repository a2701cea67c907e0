#include "mapworld/game_map_view.h"

#include <algorithm>
#include <functional>

#include "gamedata/basic_data.h"
#include "gamedata/startup_values.h"
#include "mapworld/current_map_layers.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "platform/kit_draw.h"
#include "presentation/game_screen.h"
#include "presentation/picture_list.h"
#include "shellstate/game_system.h"

Game_MapView* CurrentMapView = nullptr;

namespace {

// A sprite bound to `subject`, constructed aside and copied in, as a fresh
// record replaces the old one.
void Rebind(Game_CharacterSprite& sprite, SpriteSubject subject) {
  Game_CharacterSprite fresh;
  fresh.Construct(subject);
  sprite.CopyFrom(fresh);
  fresh.Destroy();
  sprite.Place();
}

bool SmoothZoom() { return GameScreen.smoothZoom != 0; }

}  // namespace

Game_MapView::~Game_MapView() { Destroy(); }

void Game_MapView::Construct() {
  playerSprite = Game_CharacterSprite();
  followerSprites.clear();
  tileMap.Construct();
  panorama.Reset();
  fog.Reset();
  eventSprites.clear();
  spriteOrder.Construct();
  Reset();
}

// Characters whose sprite lies in this view forget it: the view's lists are
// about to be rebuilt or freed, and a back pointer into them would dangle.
void Game_MapView::UnbindCharacters() {
  const auto forget = [this](Game_Character* c) {
    if (!c || !c->sprite) return;
    const auto within = [s = c->sprite](const std::vector<Game_CharacterSprite>& list) {
      const std::less<const Game_CharacterSprite*> before;
      return !list.empty() && !before(s, list.data()) && before(s, list.data() + list.size());
    };
    if (c->sprite == &playerSprite || within(followerSprites) || within(eventSprites)) c->sprite = nullptr;
  };
  forget(&GamePlayer);
  for (Game_Character& f : GamePlayer.followers) forget(&f);
  for (Game_Event& e : GameMap.events) forget(&e);
}

void Game_MapView::Reset() {
  UnbindCharacters();
  CurrentMapView = this;
  Rebind(playerSprite, SpriteSubject::Player());
  GamePlayer.layeredChipsChanged = 1;
  followerSprites.resize(MAP_VIEW_FOLLOWER_SPRITES);
  for (int32_t i = 0; i < MAP_VIEW_FOLLOWER_SPRITES; ++i) {
    Rebind(followerSprites[static_cast<size_t>(i)], SpriteSubject::Follower(i));
    if (Game_Character* f = GamePlayer.Follower(i)) f->layeredChipsChanged = 1;
  }
  eventSprites.clear();
  eventSprites.resize(GameMap.events.size());
  for (size_t i = 0; i < eventSprites.size(); ++i) eventSprites[i].Construct(SpriteSubject::Event(static_cast<int32_t>(i)));
  // Placing again binds every character to its sprite where it now lies.
  for (Game_CharacterSprite& sprite : eventSprites) sprite.Place();

  Game_TileMap fresh;
  fresh.Construct();
  tileMap.CopyFrom(fresh);
  fresh.Destroy();
  panorama.Reset();
  fog.Reset();
  CurrentMapLayers.panorama = &panorama;
  CurrentMapLayers.fog = &fog;
}

void Game_MapView::UpdateScroll() {
  panorama.UpdateScroll();
  fog.UpdateScroll();
}

void Game_MapView::ReloadEventSprites() {
  for (Game_CharacterSprite& sprite : eventSprites) sprite.LoadChipImages();
}

void Game_MapView::Destroy() {
  UnbindCharacters();
  if (CurrentMapLayers.panorama == &panorama) CurrentMapLayers.panorama = nullptr;
  if (CurrentMapLayers.fog == &fog) CurrentMapLayers.fog = nullptr;
  spriteOrder.Destroy();
  eventSprites.clear();
  tileMap.Destroy();
  followerSprites.clear();
  playerSprite.Destroy();
  if (CurrentMapView == this) CurrentMapView = nullptr;
}

Game_CharacterSprite* Game_MapView::SpriteOf(const Game_Character* character) {
  if (!character) return nullptr;
  if (playerSprite.Character() == character) return &playerSprite;
  for (Game_CharacterSprite& sprite : followerSprites)
    if (sprite.Character() == character) return &sprite;
  const auto& events = GameMap.events;
  for (size_t i = 0; i < events.size() && i < eventSprites.size(); ++i)
    if (&events[i] == character) return eventSprites[i].Character() == character ? &eventSprites[i] : nullptr;
  return nullptr;
}

int32_t Game_MapView::StartPixel() const {
  const int64_t span = int64_t{GameMap.GetHeight()} * TileSize();
  if (span <= 0) return 0;  // a map without rows has no start pixel to find
  int64_t s = (GameMap.displayY / 4) % span;
  if (GameScreen.tileDrawMode == 0 && s < 0) s += span;
  if (GameScreen.tileDrawMode == 1) {
    // Down by whole map heights until the screen's rows fit below it.
    const double limit = (static_cast<double>(GameMap.GetHeight()) - ScreenPixelHeight / TileSize()) * TileSize();
    if (static_cast<double>(s) > limit) {
      const int64_t laps = static_cast<int64_t>((static_cast<double>(s) - limit + static_cast<double>(span) - 1) /
                                                static_cast<double>(span));
      s -= laps * span;
      while (static_cast<double>(s) > limit) s -= span;
    }
  }
  return static_cast<int32_t>(s);
}

void Game_MapView::DrawItem(int32_t item) {
  if (item >= 0) {
    // An item beyond the sprite list (the map's events changed since the
    // last reset) draws nothing.
    if (static_cast<size_t>(item) < eventSprites.size()) eventSprites[static_cast<size_t>(item)].Draw();
  } else if (item == SPRITE_ITEM_PLAYER) {
    playerSprite.Draw();
  } else if (item <= SPRITE_ITEM_FIRST_FOLLOWER && item >= SPRITE_ITEM_LAST_FOLLOWER) {
    const size_t slot = static_cast<size_t>(SPRITE_ITEM_FIRST_FOLLOWER - item);
    if (slot < followerSprites.size()) followerSprites[slot].Draw();
  } else if (item <= SPRITE_ITEM_FIRST_TILE_ROW) {
    tileMap.DrawLayerPass(1, SPRITE_ITEM_TILE_ROW_BASE - item);
  }
}

void Game_MapView::Draw() {
  GameScreen.ApplyTone(0, 0);
  panorama.Draw();
  DrawPictureLayer(-2);
  GameScreen.ApplyTone(0, 0);
  if (SmoothZoom()) SetSamplingMode(2);
  GameSystem.mapView.tileWindow[TILEWINDOW_FIRST_COLUMN] = TILEMAP_WINDOW_UNSET;
  tileMap.DrawLayerPass(0, 0);
  // Set, not put back: the frame came in at 0, the pictures below the sprites draw at the game's smoothing.
  SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
  DrawPictureLayer(-1);
  SetSamplingMode(0);
  if (SmoothZoom()) SetSamplingMode(1);
  GameScreen.ApplyTone(0, 0);
  spriteOrder.Build();

  int brightness[3] = {255, 255, 255};
  GameScreen.ApplyTone(0, 0, brightness);
  const int32_t start = StartPixel();
  for (;;) {
    SetDrawBrightness(brightness[0], brightness[1], brightness[2]);
    const int32_t item = spriteOrder.Next(start);
    if (item == SPRITE_ITEM_END) break;
    DrawItem(item);
  }
  tileMap.DrawLayerPass(2, 0);
  fog.Draw();
}
