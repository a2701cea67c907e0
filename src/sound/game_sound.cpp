// Stand-in until sound is built: no sound is ever loaded or played, so
// there is nothing to fade, stop or unload.
#include "sound/game_sound.h"

#include "gamedata/not_built.h"

Game_Sound GameSound;

namespace {
constexpr char kSound[] = "sound";
}  // namespace

void Game_Sound::Update() { NoteNotBuilt(kSound, "Game_Sound::Update"); }
void Game_Sound::StopSe(int) { NoteNotBuilt(kSound, "Game_Sound::StopSe"); }
void Game_Sound::UnloadSounds(bool) { NoteNotBuilt(kSound, "Game_Sound::UnloadSounds"); }
int Game_Sound::Play(int, int, int, int, int) {
  NoteNotBuilt(kSound, "Game_Sound::Play");
  return 0;
}
void Game_Sound::ResizeSoundLists() { NoteNotBuilt(kSound, "Game_Sound::ResizeSoundLists"); }
