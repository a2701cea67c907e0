// The sound manager and the MIDI library binding, as the program shell uses them.
#pragma once

class Game_Sound {
 public:
  void Update();                 // per-frame fades
  void StopSe(int fadeFrames);   // stops every sound effect
  void UnloadSounds(bool all);   // unloads the sounds not playing, or all of them
};

extern Game_Sound GameSound;

// The outside MIDI library. Every call does nothing while the library is missing.
namespace MidiLibrary {
int Load();                 // 0 loaded, not 0 missing
int OpenDevice(int device); // -1 the default device, -1100 the alternative one
void Stop();
void ClearList();
bool IsLoaded();
}  // namespace MidiLibrary
