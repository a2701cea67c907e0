// The current map's events filed by row (their y cell), so that a step test
// looks only at the events of the two rows that can stand in its way, and
// the first and the last event of each id, so that a script naming an event
// finds it without going through the list.
//
// Kept exact by one rule: a row written through Game_Character::SetCell
// moves its event to the new row (its id stays); any other change of a row
// (a plain assignment, an event made, copied or destroyed) and any write of
// an id counts in UntrackedRowWrites, and the index rebuilds itself from the
// list before its next answer when that count, the list's storage or its
// length differs from what it was built from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class Game_Character;
class Game_Event;

class EventRowIndex {
 public:
  // The positions in `events` of the events standing in `row`, in no fixed order.
  const std::vector<uint32_t>& Row(const std::vector<Game_Event>& events, int32_t row);
  // The position in `events` of the first event (in list order) with `id`,
  // -1 when none has it; LastWithId the last (the same one unless ids repeat).
  int64_t FirstWithId(const std::vector<Game_Event>& events, int32_t id);
  int64_t LastWithId(const std::vector<Game_Event>& events, int32_t id);
  // After SetCell changed `c`'s row: refiles it when it is one of `events`
  // and the index is current. False when `c` is not one of `events`.
  bool Refile(const std::vector<Game_Event>& events, const Game_Character& c);
  // The position of `c` in `events`, or -1 when it is none of them.
  static int64_t SlotOf(const std::vector<Game_Event>& events, const Game_Character& c);

 private:
  bool IsCurrent(const std::vector<Game_Event>& events) const;
  void Rebuild(const std::vector<Game_Event>& events);
  void Unfile(uint32_t slot);

  std::unordered_map<int32_t, std::vector<uint32_t>> rows_;
  std::vector<int32_t> filedRow_;  // by position in the list: the row it is filed under
  struct IdSlots {
    uint32_t first, last;  // positions of the first and the last event with the id
  };
  std::unordered_map<int32_t, IdSlots> byId_;
  // What the index was built from.
  const Game_Event* builtData_ = nullptr;
  size_t builtSize_ = 0;
  uint64_t builtStamp_ = 0;
  bool built_ = false;
};
