/*
 * Delegates each reset to the function of another module and keeps nothing itself.
 */
#include "commands/layer_reset.h"

#include "commands/effect_commands.h"
#include "commands/set_variable_queries.h"
#include "commands/system_variables.h"

void ResetCommandsLayer() {
  ResetPositionWarning();
  SetPictureEffectStepForTests(nullptr);
  ResetSystemVariables();
}
