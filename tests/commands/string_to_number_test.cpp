// A string operation whose target is a number variable reads the text as a
// number: the leading number only, held at the int32 limits.
#include "interpreter/interpreter_fixture.h"

namespace interp_test {
namespace {

class StringToNumber : public InterpreterTest {};

TEST_F(StringToNumber, LeadingNumberHeldAtTheLimits) {
  struct Case {
    std::string text;
    int32_t number;
  };
  const Case cases[] = {
      {"42abc", 42},
      {"  -7", -7},
      {"+15", 15},
      {"abc", 0},
      {"", 0},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"-99999999999999999999999", -2147483647 - 1},
      {"4294967297", 2147483647},  // would wrap to 1
      {"0x10", 0},
  };
  for (const Case& c : cases) {
    Common(0, {Cmd(CMD_STRING_OPERATION, {V + 0, 0x001, S + 1})});
    Start(0);
    GameVariables.SetString(S + 1, c.text);
    Frame();
    EXPECT_EQ(Var(0), c.number) << "\"" << c.text << "\"";
  }
}

// The queries that take a number read it the same way: no picture has an ID
// beyond the limits, so a wrapped number cannot reach one.
TEST_F(StringToNumber, QueryNumbersAreHeldToo) {
  Common(0, {Cmd(CMD_STRING_OPERATION, {S + 0, 0x501, S + 1})});
  Start(0);
  GameVariables.SetString(S + 1, "<<GET_TILE_FILENAME>>4294967296");
  Frame();
  EXPECT_EQ(Str(0), "<<NotFound>>");
}

}  // namespace
}  // namespace interp_test
