// The picture list's two-ended array against a vector doing the same edits:
// runs of inserts at the front and at the back (each end's room used up and
// the array laid out anew), inserts and erases anywhere, copies and clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "presentation/two_ended_array.h"

namespace {

std::vector<int32_t> Contents(const TwoEndedArray<int32_t>& a) { return {a.begin(), a.end()}; }

TEST(TwoEndedArray, FollowsAVectorThroughEditsAtBothEndsAndInside) {
  TwoEndedArray<int32_t> array;
  std::vector<int32_t> model;
  std::mt19937 random(5);
  int32_t next = 0;
  for (int step = 0; step < 3000; ++step) {
    const size_t size = model.size();
    const int what = static_cast<int>(random() % 10);
    const size_t count = 1 + random() % 4;
    size_t at = size == 0 ? 0 : random() % (size + 1);
    if (what < 3) at = 0;                      // runs at the front, as descending shows make
    else if (what < 5) at = size;              // and at the back, as ascending ones do
    else if (what == 5) at = std::min<size_t>(size, 1);  // just behind the front: both sides move
    if (what == 9 && size != 0) {
      const size_t last = std::min(size, at + count);
      at = std::min(at, size - 1);
      array.erase(at, last);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(last));
    } else {
      array.insert(at, count, next);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), count, next);
      ++next;
    }
    if (step % 500 == 499) {
      const TwoEndedArray<int32_t> copy = array;
      ASSERT_EQ(Contents(copy), model) << "copy at step " << step;
      array.clear();
      model.clear();
    }
    ASSERT_EQ(Contents(array), model) << "step " << step;
  }
}

TEST(TwoEndedArray, EmptiedThenFilledFromEitherSideOfItsFront) {
  // Emptied, the array keeps its room; filling it again uses one end's room
  // up, then moves what it holds within the room before it grows.
  for (const size_t at : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(at);
    TwoEndedArray<int32_t> array;
    array.resize(300);
    array.clear();
    std::vector<int32_t> model;
    for (int32_t i = 0; i < 1000; ++i) {
      const size_t position = std::min(model.size(), at);
      array.insert(position, 1, i);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(position), i);
      ASSERT_EQ(Contents(array), model) << "insert " << i;
    }
  }
}

TEST(TwoEndedArray, ResizeAndPushBackKeepTheOrder) {
  TwoEndedArray<int32_t> array;
  for (int32_t i = 0; i < 40; ++i) array.insert(0, 1, i);  // 39 .. 0
  array.resize(42);
  array.push_back(7);
  std::vector<int32_t> expected;
  for (int32_t i = 39; i >= 0; --i) expected.push_back(i);
  expected.insert(expected.end(), {0, 0, 7});
  EXPECT_EQ(Contents(array), expected);
  array.resize(3);
  EXPECT_EQ(Contents(array), (std::vector<int32_t>{39, 38, 37}));
}

}  // namespace
