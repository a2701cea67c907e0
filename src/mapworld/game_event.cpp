// Stand-ins of the map events' own behaviour until the map's events are
// built from its file: no event exists yet in a game, so these are never
// reached by one; they say so if they are.
#include "mapworld/game_event.h"

#include "gamedata/not_built.h"

namespace {
constexpr char kMapWorld[] = "map world";
}  // namespace

void Game_Event::Update() { NoteNotBuilt(kMapWorld, "Game_Event::Update"); }
void Game_Event::Refresh(int) { NoteNotBuilt(kMapWorld, "Game_Event::Refresh"); }
void Game_Event::RequestStart() { NoteNotBuilt(kMapWorld, "Game_Event::RequestStart"); }
void Game_Event::StartErase(int32_t) { NoteNotBuilt(kMapWorld, "Game_Event::StartErase"); }
int32_t Game_Event::PageCount() const { return 0; }
bool Game_Event::CopyPageCommands(int32_t, EventCommandList&) const { return false; }
