// The program never calls these: tests use them to see whether the screen mask exists and is in force.
#pragma once

// Whether the layer exists, and whether drawing goes through it now.
bool KitMaskLayerExists();
bool KitMaskLayerEnabled();
