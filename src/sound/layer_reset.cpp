/*
 * Copies a default-constructed manager over the global one and empties the MIDI binding.
 */
#include "sound/layer_reset.h"

#include "sound/game_sound.h"
#include "sound/midi_library.h"
#include "sound/sound_levels.h"

void ReleaseSoundKitObjects() { MidiLibrary::Reset(); }

void ResetSoundLayer() {
  Game_Sound sound;
  GameSound = sound;
  sound_detail::ResetOwnScreenFields();
}
