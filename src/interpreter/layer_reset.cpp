#include "interpreter/layer_reset.h"

#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"

void ResetInterpreterLayer() {
  GameVariables = Game_Variables(false);
  ResetInterpreterState();
}
