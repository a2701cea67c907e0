/*
 * Holds the single shared record of the layers in use and empties it.
 */
#include "mapworld/current_map_layers.h"

MapLayersInUse CurrentMapLayers;

void ResetCurrentMapLayers() { CurrentMapLayers = MapLayersInUse{}; }
