/*
 * Makes image calls fail in known ways and checks that each returns -1 and leaves a telling reason
 * in the last-error text. The text is cleared before each failing call, so a match cannot come
 * from an earlier case. A successful call must leave the text alone, and a failure on one thread
 * must not show on another.
 */
#include "platform/kit_error.h"

#include <string>
#include <thread>

#include "render_test_util.h"

namespace {

using KitLastErrorTest = RenderTest;

bool Mentions(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

}  // namespace

TEST_F(KitLastErrorTest, FailedImageCallsSayWhy) {
  const unsigned char garbage[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  const struct {
    const char* what;
    int (*call)(const unsigned char*);
    // A fragment to find in the message, not all of it. "16385 x 4" matches only while
    // KIT_MAX_IMAGE_SIDE is 16384.
    const char* reason;
  } cases[] = {
      {"missing file", [](const unsigned char*) { return LoadImageFile("/nonexistent/vesk/picture.png"); }, "read"},
      {"garbage bytes", [](const unsigned char* g) { return CreateImageFromMemory(g, 12); }, "decode"},
      {"oversized target", [](const unsigned char*) { return CreateRenderTarget(KIT_MAX_IMAGE_SIDE + 1, 4); },
       "16385 x 4"},
      {"empty blank image", [](const unsigned char*) { return CreateBlankImage(0, 3); }, "range"},
      {"reload without an image", [](const unsigned char* g) { return ReloadImageFromMemory(g, 12, 0); }, "reload"},
  };
  for (const auto& c : cases) {
    SetKitLastError("");
    EXPECT_EQ(c.call(garbage), -1) << c.what;
    EXPECT_TRUE(Mentions(KitLastError(), c.reason)) << c.what << ": " << KitLastError();
  }
  // A call that succeeds keeps the last reason for whoever reports it later.
  SetKitLastError("earlier");
  EXPECT_GT(CreateRenderTarget(2, 2), 0);
  EXPECT_EQ(KitLastError(), "earlier");
}

TEST_F(KitLastErrorTest, EachThreadKeepsItsOwnReason) {
  SetKitLastError("");
  std::string seenThere;
  std::thread other([&] {
    CreateBlankImage(-1, -1);
    seenThere = KitLastError();
  });
  // Joining first makes the other thread's write to seenThere complete before it is read here.
  other.join();
  EXPECT_TRUE(Mentions(seenThere, "range"));
  EXPECT_EQ(KitLastError(), "");
}
