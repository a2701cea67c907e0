// The delayed-row queue against a vector doing the same: rows pushed past
// each growth, taken out from the front, middle and back, copied and moved,
// must stay the same rows in the same order, and an emptied queue holds no
// block (its emptiness is read without leaving the picture's line).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "presentation/picture_delayed_rows.h"

namespace picture_test {
namespace {

using QueueRow = std::vector<int32_t>;

void ExpectSameRows(const PictureDelayedRows& q, const std::vector<QueueRow>& oracle) {
  ASSERT_EQ(q.size(), oracle.size());
  EXPECT_EQ(q.empty(), oracle.empty());
  EXPECT_EQ(std::vector<QueueRow>(q.begin(), q.end()), oracle);
}

TEST(PictureDelayedRows, BehavesAsAVectorOfRowsThroughRandomEdits) {
  std::mt19937 random(22);
  for (int trial = 0; trial < 200; ++trial) {
    PictureDelayedRows q;
    std::vector<QueueRow> oracle;
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", step " << step);
      const unsigned what = random() % 10;
      if (what < 5 || oracle.empty()) {
        // Rows of every length, the empty one too.
        QueueRow row(random() % 20);
        for (int32_t& v : row) v = static_cast<int32_t>(random());
        q.push_back(row);
        oracle.push_back(row);
      } else if (what < 8) {
        const size_t at = random() % oracle.size();
        q.erase(q.begin() + at);
        oracle.erase(oracle.begin() + static_cast<std::ptrdiff_t>(at));
      } else if (what == 8) {
        PictureDelayedRows copy(q);
        q.clear();
        ExpectSameRows(q, {});
        q = copy;  // the copy is deep: the source's rows outlive it
        copy.push_back({1});
      } else {
        PictureDelayedRows moved(std::move(q));
        EXPECT_TRUE(q.empty());
        q = std::move(moved);
      }
      ExpectSameRows(q, oracle);
    }
  }
}

TEST(PictureDelayedRows, ListFormsEqualityAndTheLastRowLeaving) {
  PictureDelayedRows q = {{3, 2}, {}, {0, 3, 5}};
  ExpectSameRows(q, {{3, 2}, {}, {0, 3, 5}});
  EXPECT_EQ(q.front(), (QueueRow{3, 2}));
  EXPECT_EQ(q, (PictureDelayedRows{{3, 2}, {}, {0, 3, 5}}));
  EXPECT_FALSE(q == (PictureDelayedRows{{3, 2}, {}}));
  EXPECT_FALSE(q == (PictureDelayedRows{{3, 2}, {}, {0, 3, 6}}));
  const PictureDelayedRows& same = q;
  q = same;  // self-assignment keeps the rows
  ExpectSameRows(q, {{3, 2}, {}, {0, 3, 5}});
  for (int n = 0; n < 3; ++n) q.erase(q.begin());
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.begin(), q.end());
  EXPECT_EQ(q, PictureDelayedRows());
}

}  // namespace
}  // namespace picture_test
