// Label jumps compiled: the target is the first matching label in list order
// and the loop operations are those met between the jump and the label.
#include "compile/compile_fixture.h"

#include <random>
#include <string>

namespace compile_test {
namespace {

// An empty text vector makes a label with no string at all, which differs from {""}: the first
// matches no jump, the second matches a jump whose text is empty or absent.
Data_EventCommand Label(std::vector<std::string> text, int indent = 0) { return Cmd(CMD_LABEL, {}, indent, std::move(text)); }
Data_EventCommand JumpTo(std::vector<std::string> text, int indent = 0) {
  return Cmd(CMD_JUMP_TO_LABEL, {}, indent, std::move(text));
}

struct LabelCase {
  const char* name;
  std::vector<Data_EventCommand> script;
  // Index into script, taken before the pass; it still finds the jump afterwards because commands
  // are rewritten in place and the lines keep their positions.
  size_t jumpLine;
  std::vector<int32_t> jumps;  // [1, label line, k, k pairs (indent, count) or (-1, -1)]
};

// Count for a CMD_LOOP that a jump enters; a counted loop is entered with 0 whatever its literal,
// as LoopCount(2) shows in the forward case below.
const int32_t kEndless = LOOP_ENDLESS_COUNT;

std::vector<LabelCase> LabelCases() {
  return {
      {"back out of two loops opened after the label",
       {Label({"a"}), Loop(), LoopCount(3, 1), JumpTo({"a"}, 2), LoopEnd(1), LoopEnd()},
       3, {1, 0, 2, -1, -1, -1, -1}},
      {"back over a loop end re-enters the loop open at the label",
       {Loop(), Label({"b"}, 1), LoopEnd(), JumpTo({"b"})},
       3, {1, 1, 1, 0, kEndless}},
      {"back over a loop end with no loop open adds nothing",
       {Label({"f"}), LoopEnd(), JumpTo({"f"})},
       2, {1, 0, 0}},
      {"forward out of one loop and into a counted one",
       {Loop(), JumpTo({"c"}, 1), LoopEnd(), LoopCount(2), Label({"c"}, 1), LoopEnd()},
       1, {1, 4, 2, -1, -1, 0, 0}},
      {"forward over a loop end with no loop open still pops",
       {JumpTo({"g"}), LoopEnd(), Label({"g"})},
       0, {1, 2, 1, -1, -1}},
      {"the first label before the jump wins over one after it",
       {Label({"d"}), JumpTo({"d"}), Label({"d"})},
       1, {1, 0, 0}},
      {"after the jump the first matching label wins",
       {JumpTo({"e"}), Set(V, 1), Label({"e"}), Label({"e"})},
       0, {1, 2, 0}},
      {"a label without text matches nothing; a jump without text finds an empty label",
       {Label({}), JumpTo({}), Label({""})},
       1, {1, 2, 0}},
      {"labels are compared whole and by case",
       {Label({"Name"}), Label({"nam"}), JumpTo({"name"}), Label({"name "}), Label({"name"})},
       2, {1, 4, 0}},
  };
}

TEST_F(CompileTest, LabelJumpsFindTheirLabelAndLoopOperations) {
  for (const LabelCase& c : LabelCases()) {
    SCOPED_TRACE(c.name);
    Common(0, ToList(c.script));
    Begin();
    CompileCommonEvents();
    // A resolved jump keeps its code, so the jump list is the only trace the pass leaves on it.
    EXPECT_EQ(List0()[c.jumpLine].Code(), CMD_JUMP_TO_LABEL);
    EXPECT_EQ(Jumps(List0()[c.jumpLine]), c.jumps);
  }
}

// The jump's search as a game runs it, through the list from its first
// command, with the stacks of loops open; used as the yardstick for lists
// made at random.
std::vector<int32_t> WalkToLabel(const EventCommandList& list, size_t jumpLine) {
  // The walk reads lists that the pass has already rewritten, so loops must be recognised under
  // their compiled codes as well; LoopCount(0), for one, may have become CMD_X_SKIP_LOOP.
  auto isStart = [](int32_t code) { return code == CMD_LOOP || code == CMD_LOOP_COUNT || code == CMD_X_SKIP_LOOP; };
  auto isEnd = [](int32_t code) { return code == CMD_LOOP_END || code == CMD_X_LOOP_BACK || code == CMD_X_COUNT_LOOP_END; };
  const std::string label = list[jumpLine].Strings().empty() ? std::string() : list[jumpLine].Strings()[0];
  auto matches = [&](const Data_EventCommand& c) {
    return c.Code() == CMD_LABEL && !c.Strings().empty() && c.Strings()[0] == label;
  };
  auto enter = [](const Data_EventCommand& c) {
    return std::pair<int32_t, int32_t>{static_cast<int8_t>(c.indent), c.Code() == CMD_LOOP ? kEndless : 0};
  };
  const std::pair<int32_t, int32_t> pop{-1, -1};
  std::vector<std::pair<int32_t, int32_t>> open, ops;
  int32_t target = -1;
  size_t l = 0;
  // Lines before the jump are searched first, which is why an earlier label wins. On a match the
  // increment still runs, leaving l just past the label and open holding the loops around it.
  for (; l < jumpLine && target < 0; ++l) {
    const Data_EventCommand& c = list[l];
    if (matches(c)) target = static_cast<int32_t>(l);
    else if (isStart(c.Code())) open.push_back(enter(c));
    else if (isEnd(c.Code()) && !open.empty()) open.pop_back();
  }
  if (target >= 0) {
    // Operations must run from the jump back to the label while this loop reads the other way, so
    // each goes in at the front. A whole loop at indent 0 between the two gives (0, kEndless),
    // (-1, -1): entered at its end, popped at its start.
    for (; l < jumpLine; ++l) {
      const Data_EventCommand& c = list[l];
      if (isStart(c.Code())) {
        open.push_back(enter(c));
        ops.insert(ops.begin(), pop);
      } else if (isEnd(c.Code()) && !open.empty()) {
        ops.insert(ops.begin(), open.back());
        open.pop_back();
      }
    }
  } else {
    // Forward, the order of the list is already the order of the operations. A loop end pops here
    // even when no loop is known to be open, unlike in the backward walk.
    for (l = jumpLine + 1; l < list.size() && target < 0; ++l) {
      const Data_EventCommand& c = list[l];
      if (matches(c)) target = static_cast<int32_t>(l);
      else if (isStart(c.Code())) ops.push_back(enter(c));
      else if (isEnd(c.Code())) ops.push_back(pop);
    }
  }
  if (target < 0) return {};
  std::vector<int32_t> out{1, target, static_cast<int32_t>(ops.size())};
  for (const auto& [indent, count] : ops) out.insert(out.end(), {indent, count});
  return out;
}

TEST_F(CompileTest, LabelJumpsOfRandomListsMatchTheWalkThroughTheList) {
  std::mt19937 random(20261214);
  // The last two entries are an empty string and no string, so random lists also reach the rules
  // for labels without text.
  const std::vector<std::vector<std::string>> texts{{"a"}, {"b"}, {"c"}, {""}, {}};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<Data_EventCommand> script;
    const int length = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) {
      const int indent = static_cast<int>(random() % 4);
      const std::vector<std::string>& text = texts[random() % texts.size()];
      switch (random() % 7) {
        case 0: script.push_back(Label(text, indent)); break;
        case 1: case 2: script.push_back(JumpTo(text, indent)); break;
        case 3: script.push_back(Loop(indent)); break;
        case 4: script.push_back(LoopCount(static_cast<int32_t>(random() % 3), indent)); break;
        case 5: script.push_back(LoopEnd(indent)); break;
        default: script.push_back(Set(V, 1, indent)); break;
      }
    }
    Common(0, ToList(script));
    Begin();
    CompileCommonEvents();
    const EventCommandList& list = List0();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].Code() == CMD_JUMP_TO_LABEL) {
        // Jumps that find no label are compared too; both sides must then be empty.
        EXPECT_EQ(Jumps(list[i]), WalkToLabel(list, i)) << "line " << i;
      }
  }
}

}  // namespace
}  // namespace compile_test
