// The map's event index and the Game_Map entry points that use it.
#include "mapworld/event_row_index.h"

#include <functional>

#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"

namespace {

const std::vector<uint32_t> kNoEventsInRow;

}  // namespace

int64_t EventRowIndex::SlotOf(const std::vector<Game_Event>& events, const Game_Character& c) {
  if (events.empty()) return -1;
  const void* first = events.data();
  const void* end = events.data() + events.size();
  const void* at = &c;
  if (std::less<const void*>()(at, first) || !std::less<const void*>()(at, end)) return -1;
  const auto offset = static_cast<size_t>(static_cast<const char*>(at) - static_cast<const char*>(first));
  const size_t slot = offset / sizeof(Game_Event);
  if (static_cast<const Game_Character*>(&events[slot]) != &c) return -1;
  return static_cast<int64_t>(slot);
}

bool EventRowIndex::IsCurrent(const std::vector<Game_Event>& events) const {
  return built_ && builtStamp_ == UntrackedRowWrites && builtData_ == events.data() && builtSize_ == events.size();
}

void EventRowIndex::Rebuild(const std::vector<Game_Event>& events) {
  rows_.clear();
  byId_.clear();
  filedRow_.resize(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const int32_t row = events[i].y;
    filedRow_[i] = row;
    rows_[row].push_back(static_cast<uint32_t>(i));
    const auto slot = static_cast<uint32_t>(i);
    const auto [at, fresh] = byId_.try_emplace(events[i].id, IdSlots{slot, slot});
    if (!fresh) at->second.last = slot;
  }
  builtData_ = events.data();
  builtSize_ = events.size();
  builtStamp_ = UntrackedRowWrites;
  built_ = true;
}

const std::vector<uint32_t>& EventRowIndex::Row(const std::vector<Game_Event>& events, int32_t row) {
  if (!IsCurrent(events)) Rebuild(events);
  const auto it = rows_.find(row);
  return it == rows_.end() ? kNoEventsInRow : it->second;
}

int64_t EventRowIndex::FirstWithId(const std::vector<Game_Event>& events, int32_t id) {
  if (!IsCurrent(events)) Rebuild(events);
  const auto it = byId_.find(id);
  return it == byId_.end() ? -1 : int64_t{it->second.first};
}

int64_t EventRowIndex::LastWithId(const std::vector<Game_Event>& events, int32_t id) {
  if (!IsCurrent(events)) Rebuild(events);
  const auto it = byId_.find(id);
  return it == byId_.end() ? -1 : int64_t{it->second.last};
}

void EventRowIndex::Unfile(uint32_t slot) {
  const auto it = rows_.find(filedRow_[slot]);
  if (it == rows_.end()) return;
  std::vector<uint32_t>& bucket = it->second;
  for (uint32_t& s : bucket)
    if (s == slot) {
      s = bucket.back();
      bucket.pop_back();
      break;
    }
  // An empty row goes, so that rows written far apart do not pile up.
  if (bucket.empty()) rows_.erase(it);
}

bool EventRowIndex::Refile(const std::vector<Game_Event>& events, const Game_Character& c) {
  const int64_t slot = SlotOf(events, c);
  if (slot < 0) return false;
  if (!IsCurrent(events)) return true;  // rebuilt before its next answer anyway
  const auto s = static_cast<uint32_t>(slot);
  Unfile(s);
  filedRow_[s] = c.y;
  rows_[c.y].push_back(s);
  return true;
}

const std::vector<uint32_t>& Game_Map::EventsInRow(int32_t row) { return eventRows_.Row(events, row); }

// Measured (bench_map BM_EventLookups: 50, 1,000 and 4,000 random movers on
// a 256 x 256 map, each looked up by id once as a script naming it does;
// taskset to one core, CPU time, medians of 5, before and after run in turn
// twice, load average 1 to 3 on the 8 cores): a search of the list from the
// front 0.55 / 250 / 4,440 us, quadratic in the events; with the index
// 0.21 / 4.1 / 16.5 us.
Game_Event* Game_Map::EventById(int32_t id) {
  const int64_t slot = eventRows_.FirstWithId(events, id);
  return slot < 0 ? nullptr : &events[static_cast<size_t>(slot)];
}

Game_Event* Game_Map::LastEventById(int32_t id) {
  const int64_t slot = eventRows_.LastWithId(events, id);
  return slot < 0 ? nullptr : &events[static_cast<size_t>(slot)];
}

void Game_Map::NoteRowChange(const Game_Character& c) {
  // Outside this list: the player and the followers stand in no map's list;
  // any other character may stand in another map record's list (one about
  // to be moved into this), whose index must then not trust itself.
  if (!eventRows_.Refile(events, c) && !c.isPlayer && !c.isFollower) ++UntrackedRowWrites;
}
