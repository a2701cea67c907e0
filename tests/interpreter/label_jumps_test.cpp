// The label index of a list against the walk through it, on lists made at
// random, and the cache that keeps one index per list run.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/label_jumps.h"
#include "presentation/text_codes.h"

namespace {

Data_EventCommand LabelJumpsCommand(int32_t code, int indent, const std::vector<std::string>& strings = {}) {
  Data_EventCommand c;
  c.args.assign(1, code);
  if (code == CMD_LOOP_COUNT) c.args.push_back(2);
  c.indent = static_cast<uint8_t>(static_cast<int8_t>(indent));
  for (const std::string& s : strings) c.MutableStrings().push_back(s);
  return c;
}

// A list of `length` commands: labels (some without text, some repeated),
// jumps, loop starts and ends of every form, with indents that include
// negative ones, and other commands between.
EventCommandList RandomLabelList(std::mt19937& random, int length) {
  static const std::vector<std::vector<std::string>> kTexts{{"a"}, {"b"}, {"c"}, {""}, {}};
  static const int32_t kLoopStarts[] = {CMD_LOOP, CMD_LOOP_COUNT, CMD_X_SKIP_LOOP};
  static const int32_t kLoopEnds[] = {CMD_LOOP_END, CMD_X_LOOP_BACK, CMD_X_COUNT_LOOP_END};
  EventCommandList list;
  for (int i = 0; i < length; ++i) {
    const int indent = static_cast<int>(random() % 5) - 1;
    const std::vector<std::string>& text = kTexts[random() % kTexts.size()];
    switch (random() % 7) {
      case 0: list.push_back(LabelJumpsCommand(CMD_LABEL, indent, text)); break;
      case 1: case 2: list.push_back(LabelJumpsCommand(CMD_JUMP_TO_LABEL, indent, text)); break;
      case 3: case 4: list.push_back(LabelJumpsCommand(kLoopStarts[random() % 3], indent)); break;
      case 5: list.push_back(LabelJumpsCommand(kLoopEnds[random() % 3], indent)); break;
      default: list.push_back(LabelJumpsCommand(CMD_WAIT, indent)); break;
    }
  }
  list.push_back(LabelJumpsCommand(CMD_END_OF_LIST, 0));
  return list;
}

std::string DescribeLabelJump(const LabelJump& jump) {
  std::string out = std::to_string(jump.target) + ":";
  for (const LabelLoopOp& op : jump.ops)
    out += op.pop ? " pop" : " (" + std::to_string(op.indent) + "," + std::to_string(op.count) + ")";
  return out;
}

TEST(LabelJumpIndex, AnswersAsTheWalkThroughRandomLists) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const EventCommandList list = RandomLabelList(random, 1 + static_cast<int>(random() % 80));
    const LabelJumpIndex index(list);
    // Every line but a label's as the jump's line (a jump's line holds no
    // label), to every text a label has and to one none has.
    for (int32_t line = 0; line < static_cast<int32_t>(list.size()); ++line) {
      if (list[static_cast<size_t>(line)].Code() == CMD_LABEL) continue;
      for (const std::string label : {"a", "b", "c", "", "none"}) {
        const LabelJump walked = WalkToLabel(list, line, [&](const Data_EventCommand& c) {
          return c.Code() == CMD_LABEL && !c.Strings().empty() && c.Strings()[0] == label;
        });
        EXPECT_EQ(DescribeLabelJump(index.Find(line, label)), DescribeLabelJump(walked))
            << "line " << line << " label \"" << label << "\"";
      }
    }
  }
}

TEST(LabelJumpIndex, BackOverALoopEndReentersTheLoopOpenAtTheLabel) {
  // Back over a counted loop's start (left) and an endless loop's end (the
  // loop it closed, open at the label, is entered again), in that order.
  EventCommandList list{LabelJumpsCommand(CMD_LOOP, 0),       LabelJumpsCommand(CMD_LABEL, 1, {"b"}),
                        LabelJumpsCommand(CMD_LOOP_END, 0),   LabelJumpsCommand(CMD_LOOP_COUNT, 0),
                        LabelJumpsCommand(CMD_JUMP_TO_LABEL, 1, {"b"})};
  const LabelJump expected{1, {{true, 0, 0}, {false, 0, LOOP_ENDLESS_COUNT}}};
  EXPECT_EQ(DescribeLabelJump(LabelJumpIndex(list).Find(4, "b")), DescribeLabelJump(expected));
  const LabelJump walked = WalkToLabel(list, 4, [](const Data_EventCommand& c) { return c.Code() == CMD_LABEL; });
  EXPECT_EQ(DescribeLabelJump(walked), DescribeLabelJump(expected));
}

TEST(LabelJumpCache, IndexesOnlyListsWhoseLabelsHaveNoTextCodes) {
  LabelJumpCache cache;
  EventCommandList plain{LabelJumpsCommand(CMD_LABEL, 0, {"a"}), LabelJumpsCommand(CMD_JUMP_TO_LABEL, 0, {"a\\v[1]"}),
                         LabelJumpsCommand(CMD_LABEL, 0, {})};
  const LabelJumpIndex* index = cache.IndexOf(plain, &TextExpandsToItself);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(cache.IndexOf(plain, &TextExpandsToItself), index);  // built once per list
  EXPECT_EQ(index->Find(1, "a").target, 0);

  // Another list, and the same list grown, are indexed afresh.
  EventCommandList coded{LabelJumpsCommand(CMD_JUMP_TO_LABEL, 0, {"a"}), LabelJumpsCommand(CMD_LABEL, 0, {"<C>a"})};
  EXPECT_EQ(cache.IndexOf(coded, &TextExpandsToItself), nullptr);
  plain.push_back(LabelJumpsCommand(CMD_LABEL, 0, {"x"}));
  index = cache.IndexOf(plain, &TextExpandsToItself);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->Find(1, "x").target, 3);

  // Changed in place at the same length: only Forget, which the interpreter
  // calls whenever it takes a list, lets the change be seen.
  plain[3].MutableStrings()[0] = "\\v[2]";
  cache.Forget();
  EXPECT_EQ(cache.IndexOf(plain, &TextExpandsToItself), nullptr);
}

}  // namespace
