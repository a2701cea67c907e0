// The sound manager.
#pragma once

#include "platform/kit_sound.h"  // DeleteAllSounds

class Game_Sound {
 public:
  void Update();                 // per-frame fades
  void StopSe(int fadeFrames);   // stops every sound effect
  void UnloadSounds(bool all);   // unloads the sounds not playing, or all of them
  // Number -1 stops that kind (0 music, 1 background sound, 2 sound effects).
  int Play(int kind, int number, int frames, int startMs, int fifth);
  void ResizeSoundLists();       // sizes the lists to the system database
  // Replaces the live sound manager by a fresh one.
  void MoveFrom(Game_Sound& fresh) { *this = fresh; }
};

extern Game_Sound GameSound;

