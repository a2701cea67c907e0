// The input replay: the game's view of the eight virtual inputs recorded
// frame by frame as runs, beginning with the random seed, and played back in
// place of the devices so that a game runs again as it was played.
#pragma once

#include <cstdint>
#include <vector>

struct Game_Input;
struct SaveDataBuffer;

// Entry codes besides the runs (1 to 249).
constexpr uint8_t REPLAY_USED_RUN = 0;
constexpr uint8_t REPLAY_SEED = 250;
constexpr uint8_t REPLAY_SEED_CHECK = 251;
// Runs are cut at this length.
constexpr int32_t REPLAY_RUN_LIMIT = 240;

class Game_Replay {
 public:
  // An empty record that starts with the random source's current seed.
  Game_Replay();
  // The record at program load: empty, and the random source not touched
  // (it is seeded only once the game runs).
  struct AtProgramLoad {};
  explicit Game_Replay(AtProgramLoad) {}

  // Stores the pending run, then the seed entry.
  void Start(uint32_t seed);
  void FlushRun();
  // Records this frame's copy of the game's inputs.
  void RecordFrame(const Game_Input& input);
  // Puts the next recorded frame into the game's copy of directions and buttons.
  void PlayFrame(Game_Input& input);
  // The value the record starts with (its seed); false for an empty record,
  // which has no seed to give.
  bool FirstSeed(uint32_t& seed) const;

  // The save section: a game save always writes the 0 byte (no record).
  void WriteSave(SaveDataBuffer& b) const;
  // The record itself, for the run's own record file.
  void WriteRecord(SaveDataBuffer& b) const;
  // A presence byte of 1 is followed by a record; any other keeps this one.
  bool ReadSave(SaveDataBuffer& b);


  // ---- fields, in record order ----
  int32_t current = 0;     // the packed inputs of the run being recorded
  int32_t runLength = 0;   // frames of that run not yet stored
  std::vector<uint8_t> codes;
  std::vector<int32_t> values;
  int32_t playPosition = 0;
  int32_t framesPlayed = 0;

  uint8_t playing = 0;        // a replay supplies the game's copy of the buttons
  uint8_t stopRequested = 0;  // the playing replay was asked to stop, or played out (the frame loop ends it)

 private:
  void Append(uint8_t code, int32_t value);
};

extern Game_Replay GameReplay;

// The packed input byte: bit 0 up, 1 down, 2 left, 3 right, 4 decide, 5 cancel, 6 sub, 7 extra.
uint8_t PackReplayInputs(const Game_Input& input);
