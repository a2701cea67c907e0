// System string 55: the call chain of the running script, outermost first.
#include "gamedata/variable_ids.h"
#include "interpreter/interpreter_fixture.h"

namespace interp_test {
namespace {

class CallChainText : public InterpreterTest {};

Data_EventCommand CopyCallChainInto(int32_t target) {
  return Cmd(CMD_STRING_OPERATION, {target, 1, VARID_SYSTEM_STRING_BASE + 55});  // assign from a string variable
}

TEST_F(CallChainText, ReadsTheChainFromTheOutermostCaller) {
  Common(2, {Set(V + 0, 1), CopyCallChainInto(S + 0)}, 0x20, "inner");
  Common(1, {Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"inner"})}, 0x20, "middle");
  Common(0, {Set(V + 0, 0), Cmd(CMD_CALL_EVENT_BY_NAME, {0, 0}, 0, {"middle"}), CopyCallChainInto(S + 1)});
  Start(0);
  Frames(3);
  ASSERT_TRUE(Idle());
  // The line breaks of the chain arrive as line feeds: storing expands the
  // text's codes, which drops carriage returns.
  EXPECT_EQ(Str(0), "Common0 line1 -> \nCommon1 line0 -> \nCommon2 line1");
  EXPECT_EQ(Str(1), "Common0 line2");
}

TEST_F(CallChainText, IsEmptyWithoutARunningScript) {
  Begin();
  EXPECT_EQ(GameVariables.GetString(VARID_SYSTEM_STRING_BASE + 55), "");
}

}  // namespace
}  // namespace interp_test
