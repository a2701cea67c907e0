#include "mapworld/layer_reset.h"

#include "mapworld/current_map_layers.h"
#include "mapworld/game_character.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"

void ResetMapWorldLayer() {
  ResetAnimationThresholds();
  // Forgotten before the records go: each layer object clears its own pointer
  // when it goes, and a fresh one publishes it again.
  ResetCurrentMapLayers();
  Game_Player player;
  GamePlayer = player;
  Game_Map map;
  GameMap = map;  // the common-event runners go with it
}
