// A test fixture that starts the headless kit before each test and resets the
// kit after it.
#pragma once

#include <gtest/gtest.h>

#include "platform/kit.h"

class HeadlessKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetKit();
    SelectKitBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
  }
  void TearDown() override { ResetKit(); }
};
