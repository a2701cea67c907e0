// The map's layers in use: the tile map that drew last and the panorama and
// fog of the map view that was reset last. The tile queries of the
// set-variable command read the tile map; writing the panorama or fog number
// (system variables) reloads that image at once. Each object clears its
// pointer when it goes.
#pragma once

class Game_TileMap;
class Game_Panorama;
class Game_Fog;

struct MapLayersInUse {
  Game_TileMap* tileMap = nullptr;    // set by each draw of a tile map
  Game_Panorama* panorama = nullptr;  // panorama and fog: set by the map view's reset
  Game_Fog* fog = nullptr;
};

extern MapLayersInUse CurrentMapLayers;

// Forgets all three: at program load and at each title point, until the new
// map's view is reset and its tile map draws.
void ResetCurrentMapLayers();
