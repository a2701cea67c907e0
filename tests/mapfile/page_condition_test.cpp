// The start test of event pages: which conditions are looked at, the
// comparisons, and how this-event IDs are rebased before they are read.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "gamedata/map_file.h"

namespace {

std::map<int32_t, int32_t> g_values;
std::vector<int32_t> g_read;

// As the variable store reads them: IDs below 1,000,000 are the numbers
// themselves, unset variables read as 0.
int32_t ReadNumber(int32_t id) {
  g_read.push_back(id);
  if (id < 1000000) return id;
  auto it = g_values.find(id);
  return it == g_values.end() ? 0 : it->second;
}

class PageConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_values.clear();
    g_read.clear();
  }
};

Data_PageCondition One(int comparison, int32_t left, int32_t right) {
  Data_PageCondition c;
  c.flags[0] = static_cast<uint8_t>(comparison << 4 | 1);
  c.left[0] = left;
  c.right[0] = right;
  return c;
}

TEST_F(PageConditionTest, ComparisonsOverEveryCode) {
  // a is variable 2000000, b a literal.
  struct Row {
    int comparison;
    bool less, equal, greater;  // a = 3, 5, 7 against b = 5
  };
  const Row rows[] = {
      {0, false, false, true}, {1, false, true, true},  {2, false, true, false}, {3, true, true, false},
      {4, true, false, false}, {5, true, false, true},  {7, false, false, false}, {8, false, false, false},
      {15, false, false, false},
  };
  for (const Row& row : rows) {
    const Data_PageCondition c = One(row.comparison, 2000000, 5);
    const bool expected[3] = {row.less, row.equal, row.greater};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(testing::Message() << "comparison " << row.comparison << ", a " << 3 + 2 * k);
      g_values[2000000] = 3 + 2 * k;
      EXPECT_EQ(c.IsMet(1, ReadNumber), expected[k]);
    }
  }
}

TEST_F(PageConditionTest, BitTestComparesWithTheStoredRightValue) {
  g_values[2000000] = 7;
  EXPECT_TRUE(One(6, 2000000, 5).IsMet(1, ReadNumber));  // 7 AND 5 = 5
  g_values[2000000] = 5;
  EXPECT_FALSE(One(6, 2000000, 6).IsMet(1, ReadNumber));  // 5 AND 6 = 4

  // A rebased right side is read from the event's self variable, and the AND
  // is still held against the number stored in the page.
  const Data_PageCondition c = One(6, 2000000, 1100000);
  g_values[1000070] = 1100000 | 0xF;
  g_values[2000000] = 1100000;
  EXPECT_TRUE(c.IsMet(7, ReadNumber));
  g_values[1000070] = 3;
  g_values[2000000] = 3;  // a AND b = 3, the read value, but not the stored one
  EXPECT_FALSE(c.IsMet(7, ReadNumber));
}

TEST_F(PageConditionTest, ConditionsAreTestedUntilTheFirstNotInUse) {
  struct Row {
    uint8_t flags[4];
    bool met;
    size_t reads;
  };
  // Condition 1 holds (0 = 0); conditions 2 to 4 never hold (0 > 0).
  const Row rows[] = {
      {{0x21, 0x20, 0x01, 0x01}, true, 2},   // only the first is tested
      {{0x21, 0x01, 0x01, 0x01}, false, 4},  // the second fails
      {{0x20, 0x01, 0x01, 0x01}, true, 0},   // none in use
      {{0x21, 0x21, 0x21, 0x21}, true, 8},   // all four hold
      {{0x21, 0x21, 0x21, 0x01}, false, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(row.flags[0]) << " " << int(row.flags[1]));
    g_read.clear();
    Data_PageCondition c;
    for (int i = 0; i < 4; ++i) {
      c.flags[i] = row.flags[i];
      c.left[i] = 2000000 + i;
    }
    EXPECT_EQ(c.IsMet(1, ReadNumber), row.met);
    EXPECT_EQ(g_read.size(), row.reads);
  }
  EXPECT_TRUE(Data_PageCondition().IsMet(0, ReadNumber));  // the default: none in use
}

TEST_F(PageConditionTest, ThisEventIdsAreRebasedLeftOverBothSelfRangesRightOverTheThisEventRangeOnly) {
  struct Row {
    int32_t event;
    int32_t left, right;
    int32_t leftRead, rightRead;
  };
  const Row rows[] = {
      {7, 1000032, 1000032, 1000072, 1000032},  // map-self range: rebased on the left only
      {7, 1100005, 1100005, 1000075, 1000075},  // this-event range: both sides
      {7, 1199999, 1199999, 1000079, 1000079},
      {7, 999999, 999999, 999999, 999999},      // just outside
      {7, 1200000, 1200000, 1200000, 1200000},
      {7, 9190003, 9190003, 9100073, 9100073},  // this event's information
      {7, 9189999, 9200000, 9189999, 9200000},
      {0, 1000017, 1100017, 1000007, 1000007},
      // The self rebasing can land in the information range, which is then rebased too.
      {819000, 1000000, 5, 17290000, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "event " << row.event << ", " << row.left << " / " << row.right);
    g_read.clear();
    One(2, row.left, row.right).IsMet(row.event, ReadNumber);
    EXPECT_EQ(g_read, (std::vector<int32_t>{row.leftRead, row.rightRead}));
  }
}

TEST_F(PageConditionTest, RebasedIdsOutsideInt32ReadZero) {
  // 1,000,000 + 10 x 300,000,000 and its negative leave int32: no variable is
  // read and the side counts as 0.
  for (int32_t event : {300000000, -300000000, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(event);
    g_read.clear();
    g_values[2000000] = 0;
    EXPECT_TRUE(One(2, 1100003, 2000000).IsMet(event, ReadNumber));
    EXPECT_EQ(g_read, (std::vector<int32_t>{2000000}));
    g_values[2000000] = 4;
    EXPECT_FALSE(One(2, 2000000, 9190001).IsMet(event, ReadNumber));
  }
}

}  // namespace
