// The bytes a record writes into its save section through a save cursor of
// its own: measured first, then written.
#pragma once

#include <cstdint>
#include <vector>

#include "gamedata/save_data_buffer.h"

template <class Record>
std::vector<uint8_t> SaveSectionBytes(Record&& r) {
  SaveDataBuffer b;
  b.BeginMeasure();
  r.WriteSave(b);
  const int32_t size = b.position;
  b.BeginWrite(size);
  r.WriteSave(b);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + size);
}
