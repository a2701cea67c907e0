#include "sound/game_sound.h"

Game_Sound GameSound;

// No sound is ever loaded or played yet, so there is nothing to fade, stop or unload.
void Game_Sound::Update() {}
void Game_Sound::StopSe(int) {}
void Game_Sound::UnloadSounds(bool) {}

namespace MidiLibrary {
namespace {
bool g_loaded = false;
}

// No MIDI synthesiser is part of this build yet: the library is always missing.
int Load() {
  g_loaded = false;
  return 1;
}

int OpenDevice(int) { return g_loaded ? 0 : -1; }
void Stop() {}
void ClearList() {}
bool IsLoaded() { return g_loaded; }
}  // namespace MidiLibrary
