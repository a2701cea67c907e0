// The handle table behind images, soft images, mask images and fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/handle_table.h"

namespace {

TEST(HandleTable, HandlesCountUpAndAreNeverHandedOutTwice) {
  HandleTable<std::string> t;
  EXPECT_EQ(t.Add("a"), 1);
  EXPECT_EQ(t.Add("b"), 2);
  EXPECT_TRUE(t.Erase(2));
  EXPECT_FALSE(t.Erase(2));
  EXPECT_EQ(t.Find(2), nullptr);   // stale: finds nothing
  EXPECT_EQ(t.Add("c"), 3);        // not 2 again
  t.Clear();
  EXPECT_EQ(t.Size(), 0u);
  EXPECT_EQ(t.Find(1), nullptr);
  EXPECT_EQ(t.Add("d"), 4);        // clearing keeps counting
  ASSERT_NE(t.Find(4), nullptr);
  EXPECT_EQ(*t.Find(4), "d");
  for (int bad : {0, -1, 5}) EXPECT_EQ(t.Find(bad), nullptr) << bad;
  t = HandleTable<std::string>{};  // a reset starts from 1 again
  EXPECT_EQ(t.Add("e"), 1);
}

TEST(HandleTable, HoldsMoveOnlyObjectsAndWalksInHandleOrder) {
  HandleTable<std::unique_ptr<int>> t;
  for (int i = 0; i < 4; ++i) t.Add(std::make_unique<int>(i * 10));
  t.Erase(2);
  std::string order;
  for (auto& [h, v] : t.Live()) order += std::to_string(h) + ":" + std::to_string(*v) + " ";
  EXPECT_EQ(order, "1:0 3:20 4:30 ");
}

}  // namespace
