// The sound manager: background music (kind 0), background sound (kind 1) and
// sound effects (kind 2), each named by a row of the system database (type
// kind + 1) or by a file name, with fades, cross-fades, delayed and
// overlapping effects, MIDI music through the MIDI binding and Ogg loop points.
// Everything runs on the game thread; the kit mixes.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kit_sound.h"
#include "sound/ogg_loop_points.h"

constexpr int SOUND_KIND_BGM = 0;
constexpr int SOUND_KIND_BGS = 1;
constexpr int SOUND_KIND_SE = 2;
constexpr int SOUND_KIND_COUNT = 3;
// The last rows of each sound type that sounds given by file name rotate through.
constexpr int SOUND_SPARE_ROWS = 10;
// What PlayFile answers when it has done all there is to do.
constexpr int SOUND_PLAY_FILE_HANDLED = -10;

// One looping kind's fields of the screen record, which lies above this
// folder: the row in force and its values, saved with the game.
struct SoundScreenChannel {
  int32_t* current;  // row in force, -1 none
  std::string* file;
  int32_t* volume;  // three: volume, tempo, loop value
  int32_t* volumeCorrection;
};

// The music fields of the screen record: the music and background sound in
// force and the volume corrections.
struct SoundScreenFields {
  SoundScreenChannel music;            // kind 0
  SoundScreenChannel backgroundSound;  // kind 1
  int32_t* seVolumeCorrection;

  // kind 0 or 1.
  const SoundScreenChannel& Of(int kind) const { return kind == SOUND_KIND_BGM ? music : backgroundSound; }
};

// Installed by the program's wiring. Unset, the manager keeps these fields in
// a record of its own, so that it runs alone in tests.
struct SoundHooks {
  SoundScreenFields (*screenFields)() = nullptr;
};
extern SoundHooks InstalledSoundHooks;

// One looping kind, music (kind 0) or background sound (kind 1): the sound
// playing, the one fading out before it, and the cross-fade between them.
struct MusicChannel {
  int handle = 0;        // kit handle of the sound playing; 0 none (or MIDI music)
  int prevHandle = 0;    // the sound fading out
  int fadeCounter = -1;  // -1: no fade runs
  int fadeLength = -1;   // fade frames + 1
  int level = 100;       // percent after correction: the fade's target
  int tempo = 100;
  int prevLevel = 100;   // what the previous sound fades out from
  int startLevel = 100;  // what the current sound fades in from

  bool operator==(const MusicChannel&) const = default;
};

class Game_Sound {
 public:
  Game_Sound() = default;

  // Field by field, so that a reset can be checked against a fresh manager.
  bool operator==(const Game_Sound&) const = default;

  // ---- fields, in order ----
  std::map<int, int> handleByNumber[SOUND_KIND_COUNT];  // row -> kit handle; absent = not loaded
  std::map<int, int> baseFrequency;                    // handle -> Hz at load time
  std::map<int, int> loopStartSamples;                 // handle -> loop-back sample
  std::map<int, int> loopEndSamples;                   // handle -> sample at which playback jumps back
  MusicChannel music;            // kind 0
  MusicChannel backgroundSound;  // kind 1
  // The effect queue, one entry per queued or playing effect.
  std::vector<int> seQueueHandles;  // -1: a delayed stop
  std::vector<int> seQueueDelays;   // frames to wait; -1 started
  std::vector<int> seQueueIds;      // channel: 0 the row's own handle, others a duplicate
  std::vector<int> midiFlags;       // by BGM row: 1 MIDI handed to the binding, -1 MIDI missing, 0 audio
  // MIDI is music's alone: the binding plays it, with no kit handle
  // (music.handle is 0 then), so background sound has no such flags.
  bool musicIsMidi = false, prevMusicIsMidi = false;
  bool listsPrepared = false;
  int midiListId = 0;               // MIDI list of the current MIDI music (row + 1)
  int currentMidiId = 0;
  std::vector<int> displacedSeHandles;  // effects by name still playing when their spare row was reused
  double volumeFactor = 2.5;
  std::map<std::string, int> musicFileHandles;  // loading path -> handle, BGM and BGS
  std::map<std::string, int> seFileHandles;
  std::set<std::string> undecodableFilesSaid;  // loading paths the player was told of

  // ---- life ----
  void Destroy();
  void ResizeSoundLists();
  void Reset();

  // ---- playing ----
  // kind 0..2; row (-1 stops; 0xFFFF counts as -1); fade frames (for an effect
  // the delay); start position in ms; effect channel. Other kinds do nothing.
  void Play(int kind, int row, int fade, int positionMs, int channel);
  void StopSe(int channel);
  void Update();
  int CountLoadedSounds() const;
  void ClearSeQueue();

  // ---- loading (sound_loading.cpp) ----
  void PrepareSoundLists();
  bool LoadSystemSound(int kind, int row);
  void LoadFile(int kind, int row, const std::string& name);
  // SOUND_PLAY_FILE_HANDLED, -1 nothing to play, else the spare row to Play.
  int PlayFile(int kind, int fade, int loopValue, int volume, int tempo, int positionMs, std::string text);
  void ReleaseHandle(int kind, int handle);
  bool ReleaseSound(int kind, int row);
  void ReleaseNamedSound(const std::string& loadingPath);
  void UnloadSounds(bool all);
  // Puts music given by file name (kind 0 or 1) back after a title point or a
  // load: the file and its values go into the first spare row, which is
  // loaded and returned for Play.
  int RestoreFileRow(int kind, const std::string& name, const int32_t values[3]);

  // The fade target of music (kind 0) or background sound (kind 1) from a
  // volume percent and the kind's correction, as the map sets it again; a
  // sound that plays with no fade running takes it in the next update.
  void SetLevelInForce(int kind, int volume);

  // ---- what system variables 95..101 write (kind 0 or 1) ----
  void SetVolume(int kind, int volume);
  void SetTempo(int kind, int tempo);
  // Called with the live screen record's new correction already stored.
  void ApplyVolumeCorrection(int kind, int correction);

  // ---- what the set-variable command reads ----
  // The playing music (kind 0) or background sound (kind 1) row when it lies
  // below the spare rows, else -1.
  int ListedRow(int kind) const;
  // Of the playing music (kind 0) or background sound (kind 1).
  int PositionMs(int kind) const;
  int LengthMs(int kind) const;

  // kind 0 or 1.
  MusicChannel& ChannelOf(int kind) { return kind == SOUND_KIND_BGM ? music : backgroundSound; }
  const MusicChannel& ChannelOf(int kind) const { return kind == SOUND_KIND_BGM ? music : backgroundSound; }

  // The handle a row of the kind holds, 0 when none.
  int HandleOf(int kind, int row) const;

 private:
  void PlayBgm(int row, int fade, int positionMs);
  void StartMidiBgm(int row, int fade, int positionMs);
  void StartAudioBgm(int row, int fade, int positionMs);
  void PlayBgs(int row, int fade, int positionMs);
  // What music and background sound do alike (kind 0 or 1).
  void DropPreviousSound(int kind);
  void StopChannel(int kind, int fade);
  void KeepCurrentSound(int kind, int row, int fade);
  void RetuneRunningSound(int kind, int fade, int volume, int tempo, int positionMs);
  void UpdateFade(int kind);
  // Music's alone: MIDI.
  void UpdateMusicFadeIn(int c, double in);
  void FadeOutPreviousMidi(int c, int length);

  void PlaySe(int row, int delay, int channel);
  void UpdateSeQueue();
  void RemoveSeEntry(size_t i);
  void ForgetHandle(int kind, int row);
  void ForgetFileEntries(const std::set<int>& handles);
  int BaseFrequencyOf(int handle) const;  // 0 when unknown
  int CreateFromImage(int kind, std::vector<uint8_t>&& image);
  void KeepLoopTags(int handle, const OggLoopTags& tags);
};

extern Game_Sound GameSound;

// Plays a sound effect row of the system database on the system channel,
// unless the row is negative or names no file.
void PlaySystemSe(int row);

// The sound mode of "Game.ini" allows the kind.
bool SoundKindAllowed(int kind);
