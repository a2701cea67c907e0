/*
 * Works out where a jump to a label lands and which loops must be left or entered on the way, in
 * the order from the jump to the label. WalkToLabel finds this by scanning the list with the
 * caller's own label test. LabelJumpIndex records labels and loop lines once and answers each jump
 * by binary search. LabelJumpCache keeps such an index for one list at a time, and gives null when
 * a label's text does not expand to itself.
 */
#include "interpreter/label_jumps.h"

#include <algorithm>
#include <deque>

#include "interpreter/command_codes.h"
#include "interpreter/game_interpreter.h"

namespace {

constexpr LabelLoopOp kLeaveLoop{true, 0, 0};

bool IsLabelLoopStart(int32_t code) { return code == CMD_LOOP || code == CMD_LOOP_COUNT || code == CMD_X_SKIP_LOOP; }
bool IsLabelLoopEnd(int32_t code) {
  return code == CMD_LOOP_END || code == CMD_X_LOOP_BACK || code == CMD_X_COUNT_LOOP_END;
}
// Only CMD_LOOP gets the endless count; a loop entered through either of the other starts gets 0,
// and its command's arguments are not read.
LabelLoopOp EnterLoopAt(const Data_EventCommand& c) {
  return LabelLoopOp{false, static_cast<int8_t>(c.indent), c.Code() == CMD_LOOP ? LOOP_ENDLESS_COUNT : 0};
}

}  // namespace

LabelJump WalkToLabel(const EventCommandList& list, int32_t jumpLine,
                      const std::function<bool(const Data_EventCommand&)>& isLabel) {
  // The loops open at the scanned position; each entry is the op that re-enters it.
  std::vector<LabelLoopOp> open;
  // A deque, because a backward jump meets the loop lines in the reverse of the order needed and
  // puts each operation in front.
  std::deque<LabelLoopOp> ops;
  // 0: neither line seen yet; 1: the jump came first, looking for the label; -1: the label came
  // first, going on to the jump; -100: done.
  int state = 0;
  int32_t target = -1;
  for (int32_t l = 0; l < static_cast<int32_t>(list.size()) && state != -100; ++l) {
    const Data_EventCommand& c = list[static_cast<size_t>(l)];
    const int32_t code = c.Code();
    const bool start = IsLabelLoopStart(code);
    if (state == 0) {
      if (l == jumpLine) {
        state = 1;
      } else if (isLabel(c)) {
        target = l;
        state = -1;
      } else if (start) {
        open.push_back(EnterLoopAt(c));
      } else if (IsLabelLoopEnd(code) && !open.empty()) {
        open.pop_back();
      }
    } else if (state == 1) {
      if (isLabel(c)) {
        target = l;
        state = -100;
      } else if (start) {
        open.push_back(EnterLoopAt(c));
        ops.push_back(EnterLoopAt(c));
      } else if (IsLabelLoopEnd(code)) {
        if (!open.empty()) open.pop_back();
        ops.push_back(kLeaveLoop);
      }
    } else {  // state -1: from the label back to the jump
      if (l == jumpLine) {
        state = -100;
      } else if (start) {
        open.push_back(EnterLoopAt(c));
        ops.push_front(kLeaveLoop);
      } else if (IsLabelLoopEnd(code) && !open.empty()) {
        ops.push_front(open.back());
        open.pop_back();
      }
    }
  }
  LabelJump jump;
  // Operations gathered while looking for a label that never came are dropped.
  if (target < 0) return jump;
  jump.target = target;
  jump.ops.assign(ops.begin(), ops.end());
  return jump;
}

LabelJumpIndex::LabelJumpIndex(const EventCommandList& list) {
  for (size_t l = 0; l < list.size(); ++l) {
    const Data_EventCommand& c = list[l];
    const int32_t code = c.Code();
    const int32_t line = static_cast<int32_t>(l);
    if (code == CMD_LABEL && !c.Strings().empty()) {
      // A repeated name keeps its first line, as emplace does not overwrite; the walk also takes
      // the first match.
      firstLabel_.emplace(c.Strings()[0], line);
    } else if (IsLabelLoopStart(code) || IsLabelLoopEnd(code)) {
      // The loops open after each loop line, innermost first, as a chain of
      // indices: a start opens itself, an end closes the innermost.
      const int32_t here = static_cast<int32_t>(loopLines_.size());
      const int32_t before = OpenBefore(loopLines_.size());
      const bool start = IsLabelLoopStart(code);
      // For two nested loops the four loop lines get 0, 1, 0 and -1: the inner end goes back to
      // what was open before the inner start.
      const int32_t after = start ? here : before >= 0 ? OpenBefore(static_cast<size_t>(before)) : -1;
      loopLines_.push_back(LoopLine{line, start, EnterLoopAt(c), after});
    }
  }
}

LabelJump LabelJumpIndex::Find(int32_t jumpLine, const std::string& label) const {
  LabelJump jump;
  const auto found = firstLabel_.find(label);
  if (found == firstLabel_.end()) return jump;
  jump.target = found->second;
  const bool forward = jump.target > jumpLine;
  // The loop lines strictly between the jump and the label.
  const int32_t low = forward ? jumpLine : jump.target, high = forward ? jump.target : jumpLine;
  // Both searches rely on loopLines_ being in line order, which the constructor's single pass
  // ensures.
  const auto from = std::upper_bound(loopLines_.begin(), loopLines_.end(), low,
                                     [](int32_t line, const LoopLine& l) { return line < l.line; });
  const auto to = std::lower_bound(loopLines_.begin(), loopLines_.end(), high,
                                   [](const LoopLine& l, int32_t line) { return l.line < line; });
  for (auto l = from; l < to; ++l) {
    if (forward) {
      // Loops passed on the way in are entered, loop ends left.
      jump.ops.push_back(l->start ? l->enter : kLeaveLoop);
    } else if (l->start) {
      jump.ops.push_back(kLeaveLoop);
    } else if (const int32_t open = OpenBefore(static_cast<size_t>(l - loopLines_.begin())); open >= 0) {
      // Going back over a loop end re-enters the loop it closed.
      jump.ops.push_back(loopLines_[static_cast<size_t>(open)].enter);
    }
  }
  // Going back, the operations are made from the jump toward the label.
  if (!forward) std::reverse(jump.ops.begin(), jump.ops.end());
  return jump;
}

void LabelJumpCache::Forget() {
  list_ = nullptr;
  size_ = 0;
  index_.reset();
}

const LabelJumpIndex* LabelJumpCache::IndexOf(const EventCommandList& list,
                                              bool (*expandsToItself)(std::string_view)) {
  // Only address and size are compared, so a list changed in place at the same size needs a Forget
  // first.
  if (&list != list_ || list.size() != size_) {
    Forget();
    list_ = &list;
    size_ = list.size();
    // One such label rules out the index for the whole list. The null result is kept too, so the
    // next call does not scan again.
    const bool walkOnly = std::any_of(list.begin(), list.end(), [&](const Data_EventCommand& c) {
      return c.Code() == CMD_LABEL && !c.Strings().empty() && !expandsToItself(c.Strings()[0]);
    });
    if (!walkOnly) index_ = std::make_unique<LabelJumpIndex>(list);
  }
  return index_.get();
}
