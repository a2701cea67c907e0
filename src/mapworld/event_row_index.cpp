// The map's event row index and the two Game_Map entry points that use it.
#include "mapworld/event_row_index.h"

#include <functional>

#include "mapworld/game_character.h"
#include "mapworld/game_event.h"
#include "mapworld/game_map.h"

namespace {

const std::vector<uint32_t> kNoEventsInRow;

// The position of `c` in `events`, or -1 when it is none of them.
int64_t EventSlotOf(const std::vector<Game_Event>& events, const Game_Character& c) {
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

}  // namespace

bool EventRowIndex::IsCurrent(const std::vector<Game_Event>& events) const {
  return built_ && builtStamp_ == UntrackedRowWrites && builtData_ == events.data() && builtSize_ == events.size();
}

void EventRowIndex::Rebuild(const std::vector<Game_Event>& events) {
  rows_.clear();
  filedRow_.resize(events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const int32_t row = events[i].y;
    filedRow_[i] = row;
    rows_[row].push_back(static_cast<uint32_t>(i));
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
  const int64_t slot = EventSlotOf(events, c);
  if (slot < 0) return false;
  if (!IsCurrent(events)) return true;  // rebuilt before its next answer anyway
  const auto s = static_cast<uint32_t>(slot);
  Unfile(s);
  filedRow_[s] = c.y;
  rows_[c.y].push_back(s);
  return true;
}

const std::vector<uint32_t>& Game_Map::EventsInRow(int32_t row) { return eventRows_.Row(events, row); }

void Game_Map::NoteRowChange(const Game_Character& c) {
  // Outside this list: the player and the followers stand in no map's list;
  // any other character may stand in another map record's list (one about
  // to be moved into this), whose index must then not trust itself.
  if (!eventRows_.Refile(events, c) && !c.isPlayer && !c.isFollower) ++UntrackedRowWrites;
}
