/*
 * Keeps parallel common events running: the list is filled once, Refresh decides which runners own
 * an interpreter, and Update steps those that do. A kind 2 condition is tested only in Refresh, so
 * a changed variable takes effect at the next refresh, not during Update.
 */
#include "interpreter/common_event_runner.h"

#include "gamedata/common_event.h"
#include "interpreter/variables.h"
#include "shellstate/game_system.h"

namespace {
const Data_CommonEvent* EventOf(int32_t number) {
  if (number < 0 || number >= CommonEventList.Count()) return nullptr;
  return &CommonEventList[static_cast<size_t>(number)];
}
}  // namespace

Game_CommonEventRunner::Game_CommonEventRunner(int32_t commonEventNumber) : number(commonEventNumber) { Refresh(); }

int Game_CommonEventRunner::GetTriggerType() const {
  const Data_CommonEvent* ce = EventOf(number);
  return ce ? ce->trigger & 0x0F : 0;
}

bool Game_CommonEventRunner::CheckCondition() const {
  const Data_CommonEvent* ce = EventOf(number);
  return ce && ce->IsConditionMet(ReadVariableNumber);
}

void Game_CommonEventRunner::Refresh() {
  const int kind = GetTriggerType();
  // An interpreter that already exists is left alone, so a refresh does not restart a running
  // script.
  if (kind == 3 || (kind == 2 && CheckCondition())) {
    if (interpreter.empty()) {
      interpreter.emplace_back();
      interpreter.back().Start(false);
      interpreter.back().parallelFlag = 1;
    }
  } else {
    // This drops even a half-run script; a later Refresh that recreates it starts from the first
    // command.
    interpreter.clear();
  }
}

void Game_CommonEventRunner::Update() {
  if (interpreter.empty()) return;
  const Data_CommonEvent* ce = EventOf(number);
  if (!ce) return;
  Game_Interpreter& it = interpreter.front();
  // Setup stores a pointer to the common event's own commands, so they must outlive the run.
  if (!it.IsRunning()) it.Setup(&ce->commands, -1, number);
  it.Update();
}

void BuildCommonEventRunners(CommonEventRunnerList& runners) {
  if (!runners.empty()) return;
  for (int32_t i = 0; i < CommonEventList.Count(); ++i) {
    const int kind = CommonEventList[static_cast<size_t>(i)].trigger & 0x0F;
    if (kind == 2 || kind == 3) runners.emplace_back(i);
  }
}

void RefreshCommonEventRunners(CommonEventRunnerList& runners) {
  for (Game_CommonEventRunner& r : runners) r.Refresh();
}

void UpdateCommonEventRunners(CommonEventRunnerList& runners) {
  for (size_t i = 0; i < runners.size(); ++i) {
    // Tested before each runner, because the script just run may have set one of these.
    if (LoadedThisFrame || GameSystem.resetInProgress || GameSystem.gameState == -1) return;
    runners[i].Update();
  }
}

void Game_CommonEventRunner::Draw() {
  for (Game_Interpreter& it : interpreter) it.DrawStringInput();
}
