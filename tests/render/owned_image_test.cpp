/*
 * Checks that an owner deletes its image once, whether ownership moves, is released or is
 * replaced. Liveness is judged from outside the owner, by asking for the raw handle's size and by
 * counting live images. The exact counts hold only if no other image is live when a test starts.
 */
#include "platform/owned_image.h"

#include <utility>
#include <vector>

#include "render_test_util.h"

namespace {

using OwnedImageTest = RenderTest;

bool ImageIsLive(int handle) {
  int w = 0, h = 0;
  return GetImageSize(handle, &w, &h) == 0;
}

}  // namespace

TEST_F(OwnedImageTest, DeletesWhatItOwnsOnceWhereverTheOwnershipMoved) {
  const int a = CreateRenderTarget(2, 2), b = CreateRenderTarget(2, 2);
  {
    OwnedImage first(a);
    OwnedImage moved(std::move(first));
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(moved.get(), a);
    OwnedImage other(b);
    other = std::move(moved);  // b is deleted here, a now belongs to `other`
    EXPECT_FALSE(ImageIsLive(b));
    EXPECT_TRUE(ImageIsLive(a));
    std::vector<OwnedImage> grown;
    grown.push_back(std::move(other));
    grown.emplace_back(CreateRenderTarget(1, 1));
    grown.emplace_back(CreateRenderTarget(1, 1));  // reallocation moves the owners
    // The three are a, now held by the vector's first element, and the two 1 x 1 targets; b went
    // at the move assignment.
    EXPECT_EQ(CountLiveImages(), 3);
  }
  EXPECT_EQ(CountLiveImages(), 0);
  EXPECT_EQ(DeleteImage(a), -1);
}

TEST_F(OwnedImageTest, ReleaseAndResetHandOverOrReplaceTheHandle) {
  const int kept = CreateRenderTarget(2, 2);
  {
    OwnedImage owner(kept);
    EXPECT_EQ(owner.release(), kept);
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(ImageIsLive(kept));
  OwnedImage owner(kept);
  const int next = CreateBlankImage(1, 1);
  owner.reset(next);
  EXPECT_FALSE(ImageIsLive(kept));
  EXPECT_EQ(owner.get(), next);
  owner.reset();
  EXPECT_FALSE(ImageIsLive(next));
  EXPECT_EQ(CountLiveImages(), 0);
}

TEST_F(OwnedImageTest, FailedCallsAndTheBackScreenOwnNothing) {
  for (int value : {-1, 0, KIT_BACK_SCREEN}) {
    OwnedImage owner(value);
    EXPECT_FALSE(owner) << value;
    EXPECT_EQ(owner.get(), -1) << value;
  }
  OwnedImage failed(CreateRenderTarget(0, 0));
  EXPECT_FALSE(failed);
  int w = 0, h = 0;
  // The loop's owner built from KIT_BACK_SCREEN is already destroyed, so a size here shows its
  // destructor left the screen alone.
  EXPECT_EQ(GetImageSize(KIT_BACK_SCREEN, &w, &h), 0);
}
