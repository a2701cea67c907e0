// One 640x480 frame of 200 pictures, each zoomed (0.5 to 2 on each axis),
// half transparent (opacity 200 over source alpha 128..255) and drawn through
// the picture list as the frame draws them:
//   BM_PictureFrame            rotated; bilinear:0 samples nearest (the
//                              pictures ask for it), bilinear:1 bilinear (the
//                              game's smoothing switch on, as the frame sets it);
//                              "gather" and "words" tell the forms the AVX-512
//                              kernel chose (texel fetch, bilinear mixes)
//   BM_PictureFrameWideForms   rotated, with each form of the AVX-512 kernel:
//                              texels (bilinear: texel pairs) loaded one by
//                              one (gathered:0) or gathered (gathered:1);
//                              bilinear mixes by byte permutes (words:0) or in
//                              16-bit words (words:1)
//   BM_PictureFrameAvx2        rotated, nearest and bilinear, the AVX-512
//                              kernels switched off: the AVX2 kernel they
//                              stand in front of
//   BM_PictureFrameUnrotated   the same pictures at angle 0: the upright
//                              paths (nearest rows fused into the blend;
//                              bilinear, source rows mixed across once a
//                              draw), so the cost of rotation itself shows
//                              beside it
//   BM_PixmanPictureFrame      pixman drawing the same images through the same
//                              matrices (OVER, the same opacity as a solid mask,
//                              nearest or bilinear filter)
//   BM_MemcpyFrame             a memcpy of the frame.
// The range front ends: finding a range's start among 10,000 pictures against
// a lower bound over the same IDs, and a show of 1,000 new IDs into 10,000
// against inserting them one by one. Shows one command at a time (20,000 to
// 200,000 new IDs, one each, ascending; 10,000 to 200,000 descending, the
// largest two beside the ascending ones; 10,000 and 40,000 in random order),
// and a free-transform show over 400,000 IDs of an
// image file and of a file that is missing.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/basic_data.h"
#include "gamedata/error_report.h"
#include "gamedata/game_paths.h"
#include "gamedata/startup_values.h"
#include "platform/kit.h"
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/mapped_kernel_wide_for_tests.h"
#include "platform/surface.h"
#include "presentation/picture_effects.h"
#include "presentation/picture_list.h"
#include "presentation/picture_ranges.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kPictures = 200;

// The pixels of picture i's image: `side` x `side`, alpha 128..255.
int SideOf(int i) { return 24 + (i * 37) % 232; }
std::vector<uint32_t> ImagePixels(int side, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side);
  for (uint32_t& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = seed | 0x80000000u;
  }
  return pixels;
}

int MakeImage(int side, uint32_t seed) {
  const int image = CreateRenderTarget(side, side, 1);
  KitSurface* s = FindImageSurface(image);
  const std::vector<uint32_t> pixels = ImagePixels(side, seed);
  for (int y = 0; y < side; ++y) std::copy_n(pixels.data() + static_cast<size_t>(y) * side, side, s->Row(y));
  return image;
}

// Picture i's placement: centre, zoom in percent, angle in tenths of a degree.
struct Placement {
  int x, y, zoomX, zoomY, angle;
};
Placement PlacementOf(int i, bool rotated) {
  return {(i * 97) % kWidth, (i * 53) % kHeight, 50 + (i * 13) % 150, 50 + (i * 29) % 150,
          rotated ? (i * 131) % 3600 : 0};
}

// The game's smoothing switch, read by pictures that do not ask for nearest
// sampling, set as the frame sets it.
void SetSmoothing(bool bilinear) {
  GameInfo.bytes[GIB_ImageSmoothing] = bilinear ? 1 : 0;
  SetSamplingMode(GameInfo.Byte(GIB_ImageSmoothing));
}

void FillList(bool bilinear, bool rotated) {
  GamePictureList.Reset(false);
  for (int i = 0; i < kPictures; ++i) {
    Game_Picture p;
    p.id = i;
    const int side = SideOf(i);
    const Placement at = PlacementOf(i, rotated);
    p.handle = MakeImage(side, static_cast<uint32_t>(i));
    p.patterns = {p.handle};
    p.patternWidth = p.previousPatternWidth = p.patternHeight = p.previousPatternHeight = side;
    p.hidden = false;
    p.xTarget = p.xStart = at.x;
    p.yTarget = p.yStart = at.y;
    p.anchor = p.transitionAnchor = 1;
    p.opacityTarget = p.opacityStart = 200;
    p.zoomXTarget = p.zoomXStart = at.zoomX;
    p.zoomYTarget = p.zoomYStart = at.zoomY;
    p.angleTarget = p.angleStart = at.angle;
    p.framesRemaining = -1;
    p.nearestNeighbour = bilinear ? 0 : 1;
    GamePictureList.pictures.push_back(std::move(p));
  }
  GamePictureList.RebuildIndex();
}

void PictureFrame(benchmark::State& st, bool rotated, bool bilinear) {
  ResetKitDrawing();
  KitResizeBackScreen(kWidth, kHeight);
  FillList(bilinear, rotated);
  SetSmoothing(bilinear);
  for (auto _ : st) {
    SetDrawTarget(KIT_BACK_SCREEN);
    ClearDrawScreen();
    DrawPictureLayer(0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kPictures);
  GamePictureList.Reset(false);
  SetSmoothing(false);
}

void BM_PictureFrame(benchmark::State& st) {
  PictureFrame(st, true, st.range(0) != 0);
  st.counters["gather"] = mapped_wide::TexelFetchInUse() == mapped_wide::TexelFetch::kGather;
  st.counters["words"] = mapped_wide::BilinearFormInUse() == mapped_wide::BilinearForm::kWords;
}
BENCHMARK(BM_PictureFrame)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);

void BM_PictureFrameWideForms(benchmark::State& st) {
  mapped_wide::SetTexelFetch(st.range(1) != 0 ? mapped_wide::TexelFetch::kGather : mapped_wide::TexelFetch::kLoads);
  mapped_wide::SetBilinearForm(st.range(2) != 0 ? mapped_wide::BilinearForm::kWords
                                                : mapped_wide::BilinearForm::kPermutes);
  PictureFrame(st, true, st.range(0) != 0);
  mapped_wide::SetTexelFetch(mapped_wide::TexelFetch::kMeasured);
  mapped_wide::SetBilinearForm(mapped_wide::BilinearForm::kMeasured);
}
// Nearest draws take no bilinear form; the permute form fetches by loads alone.
BENCHMARK(BM_PictureFrameWideForms)
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->ArgNames({"bilinear", "gathered", "words"})
    ->Unit(benchmark::kMicrosecond);

void BM_PictureFrameAvx2(benchmark::State& st) {
  mapped_wide::SetEnabled(false);
  PictureFrame(st, true, st.range(0) != 0);
  mapped_wide::SetEnabled(true);
}
BENCHMARK(BM_PictureFrameAvx2)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);

void BM_PictureFrameUnrotated(benchmark::State& st) { PictureFrame(st, false, st.range(0) != 0); }
BENCHMARK(BM_PictureFrameUnrotated)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);

// One picture for pixman: its image and the map from screen to image pixels
// (the inverse of turning the image about its centre pixel (side / 2) placed
// on the picture's centre, zoomed on each axis), and the screen box it covers.
struct PixmanPicture {
  std::vector<uint32_t> pixels;
  pixman_image_t* image = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

PixmanPicture MakePixmanPicture(int i, bool bilinear) {
  PixmanPicture p;
  const int side = SideOf(i);
  const Placement at = PlacementOf(i, true);
  p.pixels = ImagePixels(side, static_cast<uint32_t>(i));
  p.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, p.pixels.data(), side * 4);
  const double a = at.angle * 3.14159265358979323846 / 1800, c = std::cos(a), s = std::sin(a);
  const double sx = at.zoomX / 100.0, sy = at.zoomY / 100.0, pivot = side / 2;
  // u = pivot + (c dx + s dy) / sx, v = pivot + (-s dx + c dy) / sy, with (dx, dy) from the centre.
  pixman_f_transform f;
  pixman_f_transform_init_identity(&f);
  f.m[0][0] = c / sx;
  f.m[0][1] = s / sx;
  f.m[0][2] = pivot - (c * at.x + s * at.y) / sx;
  f.m[1][0] = -s / sy;
  f.m[1][1] = c / sy;
  f.m[1][2] = pivot - (-s * at.x + c * at.y) / sy;
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(p.image, &t);
  pixman_image_set_filter(p.image, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
  // The screen box of the turned image's corners.
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (int k = 0; k < 4; ++k) {
    const double dx = ((k & 1) ? side : 0) - pivot, dy = ((k & 2) ? side : 0) - pivot;
    const double X = at.x + c * sx * dx - s * sy * dy, Y = at.y + s * sx * dx + c * sy * dy;
    minX = std::min(minX, X);
    maxX = std::max(maxX, X);
    minY = std::min(minY, Y);
    maxY = std::max(maxY, Y);
  }
  p.x0 = std::max(0, static_cast<int>(std::floor(minX)));
  p.y0 = std::max(0, static_cast<int>(std::floor(minY)));
  p.x1 = std::min(kWidth, static_cast<int>(std::ceil(maxX)));
  p.y1 = std::min(kHeight, static_cast<int>(std::ceil(maxY)));
  return p;
}

void BM_PixmanPictureFrame(benchmark::State& st) {
  std::vector<PixmanPicture> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(MakePixmanPicture(i, st.range(0) != 0));
  std::vector<uint32_t> screen(size_t{kWidth} * kHeight);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, screen.data(), kWidth * 4);
  const pixman_color_t opacity{0, 0, 0, 200 * 257};
  pixman_image_t* mask = pixman_image_create_solid_fill(&opacity);
  for (auto _ : st) {
    std::fill(screen.begin(), screen.end(), 0xFF000000u);
    for (const PixmanPicture& p : pictures)
      if (p.x0 < p.x1 && p.y0 < p.y1)
        pixman_image_composite32(PIXMAN_OP_OVER, p.image, mask, dst, p.x0, p.y0, 0, 0, p.x0, p.y0, p.x1 - p.x0,
                                 p.y1 - p.y0);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kPictures);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
  for (PixmanPicture& p : pictures) pixman_image_unref(p.image);
}
BENCHMARK(BM_PixmanPictureFrame)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& st) {
  std::vector<uint32_t> a(size_t{kWidth} * kHeight, 1), b(a.size());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

constexpr int kListSize = 10000, kShown = 1000;

// 10,000 resting pictures with IDs 0..4999 and 6000..10999: a gap of 1,000
// in the middle, with half the list behind it.
Game_PictureList GappedList() {
  Game_PictureList list;
  for (int i = 0; i < kListSize; ++i) {
    Game_Picture p;
    p.id = i < kListSize / 2 ? i : i + kShown;
    list.pictures.push_back(std::move(p));
  }
  list.RebuildIndex();
  return list;
}

std::vector<int32_t> QueryIds() {
  std::vector<int32_t> ids;
  uint32_t seed = 7;
  for (int i = 0; i < 4096; ++i) {
    seed = seed * 1103515245u + 12345u;
    ids.push_back(static_cast<int32_t>(seed % (kListSize + kShown)));
  }
  return ids;
}

void BM_FindFirstIndex(benchmark::State& st) {
  GamePictureList = GappedList();
  const std::vector<int32_t> queries = QueryIds();
  int32_t position = 0;
  for (auto _ : st)
    for (int32_t id : queries) {
      GamePictureList.FindFirstIndex(id, position);
      benchmark::DoNotOptimize(position);
    }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(queries.size()));
  GamePictureList.Reset(false);
}
BENCHMARK(BM_FindFirstIndex);

void BM_LowerBoundIds(benchmark::State& st) {
  const Game_PictureList list = GappedList();
  std::vector<int32_t> ids;
  for (const Game_Picture& p : list.pictures) ids.push_back(p.id);
  const std::vector<int32_t> queries = QueryIds();
  for (auto _ : st)
    for (int32_t id : queries) {
      auto at = std::lower_bound(ids.begin(), ids.end(), id);
      benchmark::DoNotOptimize(at);
    }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(queries.size()));
}
BENCHMARK(BM_LowerBoundIds);

// A show of shapes over 1,000 IDs: Arg 1 into the gap (all new), Arg 0 over
// 1,000 existing IDs (no insertion: the cost of the shows alone).
void BM_ShowRangeIntoList(benchmark::State& st) {
  const Game_PictureList base = GappedList();
  const int32_t first = st.range(0) ? kListSize / 2 : 0, last = first + kShown - 1;
  const int32_t side = 32, zero = 0, one = 1, full = 255, hundred = 100, neutral = 6579300;
  for (auto _ : st) {
    st.PauseTiming();
    GamePictureList = base;
    st.ResumeTiming();
    ShowPictureImages(first, last, "<SQUARE>", side, side, zero, zero, one, full, zero, zero, hundred, hundred, zero,
                      zero, neutral, zero, false, true);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kShown);
  GamePictureList.Reset(false);
}
BENCHMARK(BM_ShowRangeIntoList)->Arg(0)->Arg(1)->ArgNames({"new"})->Unit(benchmark::kMicrosecond);

// What a show would cost that inserted each new picture on its own: 1,000
// inserts, each moving the pointers of the 5,000 pictures behind the gap.
void BM_InsertOneByOne(benchmark::State& st) {
  const Game_PictureList base = GappedList();
  Game_PictureList list;
  for (auto _ : st) {
    st.PauseTiming();
    list = base;
    st.ResumeTiming();
    for (int32_t n = 0; n < kShown; ++n) {
      auto at = list.pictures.begin() + kListSize / 2 + n;
      list.pictures.insert(at, Game_Picture())->id = kListSize / 2 + n;
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kShown);
}
BENCHMARK(BM_InsertOneByOne)->Unit(benchmark::kMicrosecond);

// The IDs 0..n-1 in the order a script shows them: 0 ascending, 1
// descending, 2 shuffled (the same shuffle every run).
std::vector<int32_t> ShowOrder(int32_t n, int64_t order) {
  std::vector<int32_t> ids(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = order == 1 ? n - 1 - i : i;
  if (order == 2) {
    uint32_t seed = 11;
    for (size_t i = ids.size(); i > 1; --i) {
      seed = seed * 1103515245u + 12345u;
      std::swap(ids[i - 1], ids[(seed >> 8) % i]);
    }
  }
  return ids;
}

// Scripts that show pictures one command at a time: `shows` shows of one new
// ID each into an empty list, in ascending, descending or random order.
void BM_ShowOneByOne(benchmark::State& st) {
  const int32_t n = static_cast<int32_t>(st.range(0));
  const std::vector<int32_t> ids = ShowOrder(n, st.range(1));
  const int32_t side = 32, zero = 0, one = 1, full = 255, hundred = 100, neutral = 6579300;
  for (auto _ : st) {
    st.PauseTiming();
    GamePictureList.Reset(false);
    st.ResumeTiming();
    for (const int32_t& id : ids)
      ShowPictureImages(id, id, "<SQUARE>", side, side, zero, zero, one, full, zero, zero, hundred, hundred, zero,
                        zero, neutral, zero, false, true);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * n);
  GamePictureList.Reset(false);
}
BENCHMARK(BM_ShowOneByOne)
    ->ArgNames({"shows", "order"})
    ->Args({20000, 0})
    ->Args({80000, 0})
    ->Args({100000, 0})
    ->Args({200000, 0})
    ->Args({10000, 1})
    ->Args({40000, 1})
    ->Args({100000, 1})
    ->Args({200000, 1})
    ->Args({10000, 2})
    ->Args({40000, 2})
    ->Unit(benchmark::kMillisecond);

// A game folder with one 64 x 64 image, "Data/wide.png", for the wide show.
std::string WideShowFolder() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vesk-bench-pictures-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "Data");
  const int image = CreateRenderTarget(64, 64, 1);
  WriteSurfacePng(*FindImageSurface(image), (folder / "Data" / "wide.png").string(), 1, nullptr);
  DeleteImage(image);
  return folder.string();
}

// A free-transform show over 400,000 new IDs (a wide range a script may
// name; the show warns and goes on) of "wide.png", or with `missing` of a
// file that is not there (every picture reports it; the reports are dropped).
void BM_WideFreeTransformShow(benchmark::State& st) {
  const std::string folder = WideShowFolder();
  SetGameFolder(folder);
  BasePath = folder + "/Data/";
  ErrorReportHooks hooks;
  hooks.show = [](int, std::string, std::string, std::string) {};
  InstalledErrorReportHooks = hooks;
  const std::string name = st.range(0) ? "missing.png" : "wide.png";
  constexpr int32_t kIds = 400000;
  const int32_t zero = 0, one = 1, full = 255, hundred = 100, neutral = 6579300, far = 64, last = kIds - 1;
  for (auto _ : st) {
    st.PauseTiming();
    GamePictureList.Reset(true);
    st.ResumeTiming();
    ShowPictureFreeTransforms(zero, last, name, one, one, zero, zero, far, zero, zero, far, far, far, one, full, zero,
                              zero, hundred, hundred, zero, zero, neutral, zero, false);
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kIds);
  GamePictureList.Reset(true);
  InstalledErrorReportHooks = {};
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WideFreeTransformShow)->Arg(0)->Arg(1)->ArgNames({"missing"})->Unit(benchmark::kMillisecond);

// 10,000 pictures as scripts leave them: every one in a long transition, one
// in four with a delayed move waiting, one in sixteen erasing slowly; with
// `effects`, every one also shakes endlessly, pulses and fades its colour
// slowly.
Game_PictureList BusyList(bool effects = false) {
  Game_PictureList list;
  for (int i = 0; i < kListSize; ++i) {
    Game_Picture p;
    p.id = i;
    p.hidden = false;
    p.xStart = 0;
    p.xTarget = 500;
    p.opacityStart = 0;
    p.opacityTarget = 255;
    p.framesRemaining = p.transitionLength = 1000000;
    if (i % 4 == 0) p.Move(1, 1, 1, 255, 0, 10, 100, 100, 0, 6579300, 1000000, false);
    if (i % 16 == 1) p.Erase(1000000, 0, PICTURE_KEEP_COLOUR);
    if (effects) {
      p.StepEffect(PEFFECT_SHAKE, 4, 2, PICTURE_ENDLESS_SHAKE, 3);
      p.StepEffect(PEFFECT_ZOOM_PULSE, 10, 10, 5, 7);
      p.StepEffect(PEFFECT_COLOUR_FADE, i % 200, -i % 200, 50, 1000000);
    }
    list.pictures.push_back(std::move(p));
  }
  list.RebuildIndex();
  return list;
}

void BM_UpdatePictures(benchmark::State& st) {
  const Game_PictureList base = BusyList(st.range(0) != 0);
  GamePictureList = base;
  for (auto _ : st) {
    UpdatePictures();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kListSize);
  GamePictureList.Reset(false);
}
BENCHMARK(BM_UpdatePictures)->Arg(0)->Arg(1)->ArgNames({"effects"})->Unit(benchmark::kMicrosecond);

// 10,000 pictures shown and at rest: no transition, no queued command, no
// effect. The update should cost them little more than the plain loop.
void BM_UpdateRestingPictures(benchmark::State& st) {
  Game_PictureList list;
  for (int i = 0; i < kListSize; ++i) {
    Game_Picture p;
    p.id = i;
    p.hidden = false;
    p.framesRemaining = -1;
    list.pictures.push_back(std::move(p));
  }
  list.RebuildIndex();
  GamePictureList = std::move(list);
  for (auto _ : st) {
    UpdatePictures();
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kListSize);
  GamePictureList.Reset(false);
}
BENCHMARK(BM_UpdateRestingPictures)->Unit(benchmark::kMicrosecond);

// The anchor: a plain loop over the same records that steps the fields a
// resting update reads (queues, erase, transition count).
void BM_PlainPictureLoop(benchmark::State& st) {
  Game_PictureList list = BusyList();
  for (auto _ : st) {
    for (Game_Picture& p : list.pictures) {
      for (std::vector<int32_t>& row : p.delayedNumberRows)
        if (!row.empty()) --row[0];
      if (p.erasing && p.framesRemaining > 0) --p.framesRemaining;
      if (p.framesRemaining > 0) --p.framesRemaining;
      benchmark::DoNotOptimize(p.effect[PEFFECT_FADE_LEFT]);  // a field of the update's own line
    }
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * kListSize);
}
BENCHMARK(BM_PlainPictureLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
