#include "interpreter/layer_reset.h"

#include "interpreter/game_interpreter.h"
#include "interpreter/interpreter_registry.h"
#include "interpreter/variables.h"

void ResetInterpreterLayer() {
  // The registry goes before the records, so that the interpreters they bring
  // (the core's main one here, the screen record's and the map's runners in
  // the layers above) hold tokens of the new one.
  ResetInterpreterRegistry();
  GameVariables = Game_Variables(false);
  ResetInterpreterState();
}
