// Whole map files from any bytes: header, envelope of every form, body.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "fuzz_map_size.h"
#include "gamedata/data_file.h"
#include "gamedata/data_reports.h"
#include "gamedata/event_command.h"
#include "gamedata/map_file.h"
#include "gamedata/map_file_store.h"
#include "gamedata/record_reader.h"
#include "gamedata/startup_values.h"

namespace {

int32_t ReadId(int32_t id) { return id ^ 0x5A5A; }

volatile int64_t g_sink;

// The names a damaged file is moved aside to.
void RemoveMovedAside(const std::string& path) {
  std::string broken = path + ".broken";
  for (int i = 0; i < 20; ++i, broken += 'x') unlink(broken.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietDataReports();
  BasePath = FuzzFolder("vesk_fuzz_map") + "/";
  // The size is looked at in a file of its own: a damaged one is moved aside.
  WriteFuzzFile(BasePath + "peek.mps", data, size);
  bool large = false;
  if (OpenDataFile(DataFileKind::Map, BasePath + "peek.mps") == DataFileLoad::Ok)
    large = DeclaresLargeMap(DataCursor.buffer.data(), DataCursor.buffer.size(),
                             static_cast<size_t>(DataCursor.position), DataCursor.utf8 != 0);
  CloseDataFile();
  RemoveMovedAside(BasePath + "peek.mps");
  if (large) return 0;
  WriteFuzzFile(BasePath + "m.mps", data, size);
  // The input as a bare command list: the load's check and the command
  // reader must agree on it, and a list the check accepts must build.
  {
    RecordReader skim(data, size), eager(data, size);
    int32_t count = 0;
    std::vector<Data_EventCommand> read;
    const bool accepted = SkimCommandList(skim, count);
    if (accepted != ReadCommandList(eager, read) || skim.failed != eager.failed || (accepted && skim.pos != eager.pos))
      __builtin_trap();
    if (accepted) {
      RecordReader again(data, size, 4);
      EventCommandList built;
      if (!ReadCommandsOfList(again, count, built) || again.pos != skim.pos) __builtin_trap();
    }
  }
  // The input as a bare page route: the same agreement for its check.
  {
    RecordReader skim(data, size), eager(data, size);
    const MapFileStoreRef store(new MapFileStore(skim));
    PageMoveRoute stored;
    Data_MoveRoute read;
    const bool accepted = stored.Read(skim, store);
    if (accepted != read.Read(eager) || skim.failed != eager.failed || (accepted && skim.pos != eager.pos))
      __builtin_trap();
    if (accepted && (!stored.Build() || stored.Route().commands.size() != read.commands.size())) __builtin_trap();
  }
  Data_MapFile map;
  map.Load("m.mps");
  // Every list the load accepted builds whole: half straight into another
  // list, half in place.
  bool inPlace = false;
  for (const auto& e : map.events)
    for (const auto& p : e.pages) {
      if ((inPlace = !inPlace)) {
        if (!p.commands.Build()) __builtin_trap();
      } else {
        EventCommandList into;
        p.commands.CopyTo(into);
        if (p.commands.IsStored() && !PageCommandList(p.commands).Build()) __builtin_trap();
      }
    }
  // Every route the load accepted builds whole, half of them only in a copy
  // (the page's stays as stored, read after the map is gone below).
  for (const auto& e : map.events)
    for (const auto& p : e.pages)
      if (((inPlace = !inPlace) ? !p.movement.Build() : !PageMoveRoute(p.movement).Build())) __builtin_trap();
  // What the map world does with a loaded map: tiles by cell, events by id, page tests.
  const int32_t w = map.info.width, h = map.info.height;
  int64_t sum = 0;
  for (int l = 0; l < MAP_LAYER_COUNT; ++l) sum += map.Tile(l, w - 1, h - 1);
  for (const auto& e : map.events) {
    sum += map.FindEventIndex(e.id);
    for (const auto& p : e.pages) sum += p.condition.IsMet(e.id, ReadId) + p.commands.back().Code();
  }
  // Message texts are decoded when first asked for: half of them in the map,
  // the rest as the map is copied and as a command moves out of it; the
  // copies must outlive the map they were read from.
  bool ask = false;
  for (const auto& e : map.events)
    for (const auto& p : e.pages)
      for (const auto& c : p.commands)
        if ((ask = !ask)) sum += static_cast<int64_t>(c.Strings().size());
  // An event assigned over another of the map, and the map's last event over
  // a lone copy of the first, whose pages lie in memory of their own.
  if (map.events.size() >= 2) {
    Data_MapEvent lone = map.events.front();
    lone = map.events.back();
    map.events.front() = std::move(map.events.back());
    map.events.pop_back();
    sum += static_cast<int64_t>(lone.pages.size());
  }
  Data_EventCommand moved;
  if (!map.events.empty()) moved = std::move(map.events.back().pages.back().commands[0]);
  const Data_MapFile copy = map;
  map = Data_MapFile();
  for (const auto& e : copy.events)
    for (const auto& p : e.pages) {
      for (const auto& c : p.commands)
        for (const std::string& s : c.Strings()) sum += static_cast<int64_t>(s.size());
      for (const auto& c : p.movement.Route().commands) sum += static_cast<int64_t>(c.text.size() + c.args.size());
    }
  for (const std::string& s : moved.Strings()) sum += static_cast<int64_t>(s.size());
  RemoveMovedAside(BasePath + "m.mps");
  g_sink = sum;
  return 0;
}
