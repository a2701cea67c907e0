// Replay records from the fuzzer: the save section read, then played frame by
// frame until it ends. Counts never size the lists beyond the bytes there are.
#include <cstddef>
#include <cstdint>

#include "fuzz_files.h"
#include "gamedata/save_data_buffer.h"
#include "shellstate/game_input.h"
#include "shellstate/game_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietErrorReports();
  SaveDataBuffer b;
  b.BeginRead(data, static_cast<int32_t>(size), true, SAVE_DATA_VERSION);
  Game_Replay r(Game_Replay::AtProgramLoad{});
  if (!r.ReadSave(b)) return 0;
  Game_Input in;
  for (int frame = 0; frame < 4096 && !r.stopRequested; ++frame) r.PlayFrame(in);
  return 0;
}
