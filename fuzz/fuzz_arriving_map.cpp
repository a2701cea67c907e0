// A map body read while its bytes are still arriving, at a pace the input's
// size chooses, against the same body read over all of them: a read that
// succeeds is the same map, read to the same point; one that fails where the
// whole read succeeds says its failure may be early (the loader then reads
// again); none succeeds where the whole read fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_map_size.h"
#include "gamedata/data_file.h"
#include "gamedata/map_file.h"
#include "gamedata/record_reader.h"

namespace {

class PacedBytes final : public ArrivingBytes {
 public:
  PacedBytes(size_t whole, size_t step) : whole_(whole), step_(step) {}
  size_t WaitFor(size_t want) override {
    inPlace_ = std::min(whole_, std::max(inPlace_, (want + step_ - 1) / step_ * step_));
    return inPlace_;
  }

 private:
  size_t whole_, step_, inPlace_ = 0;
};

bool SameMap(const Data_MapFile& a, const Data_MapFile& b) {
  if (a.info.name != b.info.name || a.info.width != b.info.width || a.info.height != b.info.height ||
      a.info.eventCount != b.info.eventCount || a.events.size() != b.events.size())
    return false;
  for (int l = 0; l < MAP_LAYER_COUNT; ++l)
    if (!std::equal(a.layers[l].begin(), a.layers[l].end(), b.layers[l].begin(), b.layers[l].end())) return false;
  for (size_t i = 0; i < a.events.size(); ++i) {
    const auto& x = a.events[i];
    const auto& y = b.events[i];
    if (x.id != y.id || x.name.str() != y.name.str() || x.x != y.x || x.y != y.y || x.pages.size() != y.pages.size())
      return false;
    for (size_t p = 0; p < x.pages.size(); ++p)
      if (x.pages[p].commandCount != y.pages[p].commandCount ||
          x.pages[p].graphicFile.str() != y.pages[p].graphicFile.str())
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietDataReports();
  const std::string path = FuzzFolder("vesk_fuzz_arriving_map") + "/m.mps";
  WriteFuzzFile(path, data, size);
  if (OpenDataFile(DataFileKind::Map, path) != DataFileLoad::Ok) {
    CloseDataFile();
    return 0;
  }
  const std::vector<uint8_t> bytes = DataCursor.buffer;
  const size_t body = static_cast<size_t>(DataCursor.position);
  const bool utf8 = DataCursor.utf8 != 0;
  CloseDataFile();
  if (DeclaresLargeMap(bytes.data(), bytes.size(), body, utf8)) return 0;

  RecordReader whole(bytes.data(), bytes.size(), body, utf8);
  Data_MapFile expected;
  const bool wholeRead = ReadMapFileBody(expected, whole);

  std::vector<uint8_t> buffer = bytes;
  PacedBytes paced(buffer.size(), 1 + size % 251);
  RecordReader r(buffer.data(), body, buffer.size(), body, utf8, &paced);
  Data_MapFile map;
  const bool read = ReadMapFileBody(map, r, &buffer);
  if (read && (!wholeRead || r.pos != whole.pos || !SameMap(map, expected))) __builtin_trap();
  if (!read && wholeRead && !r.FailureMayBeEarly()) __builtin_trap();
  return 0;
}
