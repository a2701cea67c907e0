// Picture effect fuzz target: Effect command kinds with any values on a small
// list of pictures (an image in patterns, a 3 x 3 frame, a shape, a capture
// and one without an image), each followed by updates and draws, and filter
// rows of any length. Nothing crashes or hangs, the colour sums stay within
// what four colour effects can add, and once every picture is gone no image
// made for a filter copy is left behind.
//
// Input: 1 byte of switches (frame step, software rendering, the game's
// smoothing switch, so that turned and zoomed pictures are sampled bilinear
// too, and the AVX-512 kernel of those draws switched off, so that the AVX2
// one it stands in front of is fuzzed as well on a processor that has it),
// then records of 6 int32: picture, kind, p1, p2, p3, frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_files.h"
#include "gamedata/basic_data.h"
#include "platform/kit.h"
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/mapped_kernel_wide_for_tests.h"
#include "presentation/game_screen.h"
#include "presentation/picture.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_files.h"
#include "shellstate/game_ini.h"

namespace {

void SetUpOnce() {
  static const bool done = [] {
    WriteFuzzPng(StartFuzzGame("vesk_fuzz_picture_effects") + "p.png", 12, 9);
    KitResizeBackScreen(64, 48);
    return true;
  }();
  (void)done;
}

std::vector<Game_Picture> SmallList() {
  std::vector<Game_Picture> list(5);
  const int32_t neutral = 6579300;
  list[0].ShowImage(3, 3, 1, 2, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, PICTURE_KIND_IMAGE, "p.png");
  list[1].ShowImage(40, 30, 5, 5, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, PICTURE_KIND_FRAME_OR_SHAPE, "p.png");
  list[2].ShowImage(20, 20, 5, 5, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, PICTURE_KIND_FRAME_OR_SHAPE,
                    "<CIRCLE>");
  list[3].ShowImage(2, 1, 0, 0, 1, 255, 0, 0, 100, 100, 0, 0, neutral, 0, 0, PICTURE_KIND_IMAGE, "p.png");
  list[3].captureKind = 2;
  list[4].hidden = false;  // no image at all
  return list;
}

constexpr size_t kRecord = 6 * 4;
constexpr size_t kLongest = 1 + 64 * kRecord;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzFullLengthInputs(argc, argv, kLongest);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLongest) return 0;
  SetUpOnce();
  const int imagesBefore = CountLiveImages();
  FramesPerTick = 1 + (data[0] & 3);
  GameIniSettings.SoftModeFlag = (data[0] >> 2) & 1;
  GameInfo.bytes[GIB_ImageSmoothing] = (data[0] >> 3) & 1;
  SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
  mapped_wide::SetEnabled(((data[0] >> 4) & 1) == 0);
  {
    std::vector<Game_Picture> list = SmallList();
    for (size_t at = 1; at + kRecord <= size; at += kRecord) {
      int32_t v[6];
      for (int i = 0; i < 6; ++i) v[i] = FuzzInt(data + at + 4 * i);
      Game_Picture& p = list[static_cast<uint32_t>(v[0]) % list.size()];
      if (v[0] < 0 && v[1] >= 0) {
        // A kept row of any length, as a save may hold.
        std::vector<int32_t> row(v + 1, v + 1 + (static_cast<uint32_t>(v[1]) % 6));
        p.filterRows.push_back(row);
        p.ApplyFilter(row);
      } else {
        p.StepEffect(v[1], v[2], v[3], v[4], v[5]);
      }
      for (int i = 0; i < 3; ++i) {
        p.Update();
        p.Draw(true);
        const PictureEffectContribution e = p.EffectContributions();
        if (std::abs(static_cast<int64_t>(e.colourR)) > 4 * 510) __builtin_trap();
      }
    }
    for (Game_Picture& p : list) {
      p.DropFilterCopy();
      p.EraseNow();
    }
  }
  ReleaseAllPictureFiles();
  if (CountLiveImages() != imagesBefore) __builtin_trap();
  return 0;
}
