#include "sound/layer_reset.h"

#include "sound/game_sound.h"
#include "sound/midi_library.h"

void ReleaseSoundKitObjects() { MidiLibrary::Reset(); }

void ResetSoundLayer() {
  Game_Sound sound;
  GameSound = sound;
}
