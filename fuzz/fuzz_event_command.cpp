// Command lists from data files, move routes and the variable store from save
// data, from any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/record_reader.h"
#include "gamedata/stable_list.h"
#include "interpreter/variables.h"
#include "gamedata/save_data_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Data_EventCommand> list;
  RecordReader r(data, size);
  ReadCommandList(r, list);
  // The same bytes as a list whose commands lie in an arena.
  {
    ChunkArena arena;
    CellVector<Data_EventCommand> lent;
    RecordReader ra(data, size);
    ReadCommandList(ra, lent, &arena);
  }

  const int32_t n = static_cast<int32_t>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size);
  SaveDataBuffer route;
  route.BeginRead(data, n, true, SAVE_DATA_VERSION);
  Data_MoveRoute mr;
  mr.ReadSave(route);

  SaveDataBuffer vars;
  vars.BeginRead(data, n, true, size > 0 && (data[0] & 1) ? 110 : SAVE_DATA_VERSION);
  Game_Variables v(false);
  v.ReadSave(vars, false);
  return 0;
}
