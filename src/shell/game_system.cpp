/*
 * Defines the one global system record that the header declares.
 */
#include "shell/game_system.h"

Game_System GameSystem;
