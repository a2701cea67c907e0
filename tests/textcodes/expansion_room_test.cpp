// An expansion given less room than the longest expansion: a string variable
// that fits in what is left is put in, one a byte longer is refused before it
// is copied, whichever escape names it.
#include "text_codes_fixture.h"

namespace textcodes_test {
namespace {

std::string ExpandWithin(const std::string& text, size_t room) {
  return ExpandTextCodes(text, kMapEvent, kCommonEvent, kMap, false, false, nullptr, nullptr, false, room);
}

TEST_F(TextCodesTest, AValueLongerThanTheRoomLeftIsRefused) {
  GameVariables.strings[1] = "abcd";
  EXPECT_EQ(ExpandWithin("x\\s[1]", 4), "xabcd");
  EXPECT_THROW(ExpandWithin("x\\s[1]", 3), ExpansionTooLong);
  EXPECT_EQ(ExpandWithin("\\s[1]\\s[1]", 8), "abcdabcd");
  EXPECT_THROW(ExpandWithin("\\s[1]\\s[1]", 7), ExpansionTooLong);
  GameVariables.commonSelfStrings[kCommonEvent][0] = "efgh";
  EXPECT_EQ(ExpandWithin("\\cself[5]", 4), "efgh");
  EXPECT_THROW(ExpandWithin("\\cself[5]", 3), ExpansionTooLong);
  EXPECT_THROW(ExpandWithin("\\v[1]", 0), ExpansionTooLong);  // a number is text put in too
  EXPECT_EQ(ExpandWithin("plain text", 0), "plain text");
}

}  // namespace
}  // namespace textcodes_test
