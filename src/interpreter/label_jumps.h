// Where a label jump of an uncompiled list goes: the line of its label and
// the loop-stack operations between the jump and the label. The search as a
// script defines it walks the list from its first command; a list whose
// label texts have no text codes is indexed once per run instead, and every
// jump of it is looked up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gamedata/event_command.h"

// One loop-stack operation of a jump: leave the innermost loop, or enter a
// loop (its indent and count).
struct LabelLoopOp {
  bool pop = false;
  int32_t indent = 0;
  int32_t count = 0;
};

struct LabelJump {
  int32_t target = -1;  // the label's line; -1: no such label, the jump does nothing
  std::vector<LabelLoopOp> ops;  // in the order they are made
};

// The search itself: through `list` from its first command, the first
// command that `isLabel` accepts (before or after the jump at `jumpLine`)
// is the target, and the loops met on the way give the operations.
LabelJump WalkToLabel(const EventCommandList& list, int32_t jumpLine,
                      const std::function<bool(const Data_EventCommand&)>& isLabel);

// The labels and loops of one list whose every label text is its own
// expansion: the same answers as the walk, without going through the list.
class LabelJumpIndex {
 public:
  explicit LabelJumpIndex(const EventCommandList& list);
  // The jump at `jumpLine` (a line that holds no label) to `label`.
  LabelJump Find(int32_t jumpLine, const std::string& label) const;

 private:
  struct LoopLine {
    int32_t line;
    bool start;
    LabelLoopOp enter;  // the operation that enters the loop this line starts
    int32_t openAfter;  // the innermost loop open after this line (an index of loopLines_), -1 none
  };
  int32_t OpenBefore(size_t k) const { return k > 0 ? loopLines_[k - 1].openAfter : -1; }

  std::unordered_map<std::string, int32_t> firstLabel_;
  std::vector<LoopLine> loopLines_;  // every loop start and end, in list order
};

// An interpreter's index of the list it runs, built at its first jump. It
// is forgotten whenever the interpreter takes another list (and keyed by the
// list's address and size besides), so a list freed and another made in its
// place is never answered from the old one.
class LabelJumpCache {
 public:
  void Forget();
  // The index of `list`; null when a label text of the list has text codes
  // (`expandsToItself` tells which texts have none), whose jumps must walk.
  const LabelJumpIndex* IndexOf(const EventCommandList& list, bool (*expandsToItself)(std::string_view));

 private:
  const EventCommandList* list_ = nullptr;  // the list indexed; null: none yet
  size_t size_ = 0;
  std::unique_ptr<const LabelJumpIndex> index_;  // null for a list whose jumps walk
};
