/*
 * Runs the families' registration functions one after another, each entering its own handlers into
 * the interpreter's command table; a new family needs its call added here.
 */
#include "commands/command_registry.h"

void RegisterAllCommandHandlers() {
  RegisterControlFlowHandlers();
  RegisterConditionHandlers();
  RegisterSetVariableHandlers();
  RegisterScreenHandlers();
  RegisterTransferHandlers();
  RegisterInputHandlers();
  RegisterSaveDataHandlers();
  RegisterSoundHandlers();
  RegisterStringOperationHandlers();
  RegisterMessageHandlers();
  RegisterDatabaseHandlers();
  RegisterCompiledHandlers();
  RegisterMapHandlers();
  RegisterDownloadHandlers();
  RegisterPartyHandlers();
  RegisterEffectHandlers();
  RegisterFileHandlers();
  RegisterPictureHandlers();
}
