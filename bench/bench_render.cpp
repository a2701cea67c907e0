// Renderer fill rates at 640x480 and 1280x960, each beside pixman's
// composite of the equivalent operation and a memcpy of the same frame.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kit.h"

namespace {

// Times full-frame drawing operations on a software back screen, then the same kind of work done
// by pixman on the same pixels, with a bare memcpy as the yardstick. Apart from the memcpy, a
// benchmark builds a Scene first: it resets the global drawing state, sizes the back screen and
// fills two source images from a fixed seed, so both sides start from identical data. Blend and
// sampling modes are global too and are set after the Scene, before the timed loop. Pixman draws
// straight into the same surfaces through Wrap, and TimeComposite runs its loop and releases its
// images.
struct Scene {
  int w, h;
  int src = -1, srcHalf = -1;
  Scene(int w_, int h_) : w(w_), h(h_) {
    ResetKitDrawing();
    KitResizeBackScreen(w, h);
    src = CreateRenderTarget(w, h, 1);
    srcHalf = CreateRenderTarget(w / 2, h / 2, 1);
    uint32_t seed = 12345;
    for (int id : {src, srcHalf}) {
      KitSurface* s = FindImageSurface(id);
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
          seed = seed * 1103515245u + 12345u;
          s->Row(y)[x] = seed | 0x80000000u;  // alpha 128..255
        }
    }
    KitSurface& b = KitBackScreen();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Row(y)[x] = 0xFF000000u | uint32_t(x * 7 + y * 13);
  }
};

// Shares the surface's pixels instead of copying them, so the surface must outlive the image.
// Pixman wants the row stride in bytes while the surface counts 4-byte pixels, hence the factor 4.
pixman_image_t* Wrap(KitSurface& s, pixman_format_code_t f) {
  return pixman_image_create_bits(f, s.width, s.height, s.pixels, s.stride * 4);
}

void Dims(benchmark::internal::Benchmark* b) { b->Args({640, 480})->Args({1280, 960}); }

// Call it after the timed loop, when the iteration count is final. An item is one pixel of the
// frame: at 640x480 an iteration counts 307,200 items and 1,228,800 bytes, whatever the operation
// also reads.
void Report(benchmark::State& st, int w, int h) {
  st.SetItemsProcessed(st.iterations() * int64_t{w} * h);
  st.SetBytesProcessed(st.iterations() * int64_t{w} * h * 4);
}

void BM_Memcpy(benchmark::State& st) {
  const int w = st.range(0), h = st.range(1);
  // Both buffers are written here, so the first touch of their pages falls outside the timing.
  std::vector<uint32_t> a(size_t(w) * h, 1), b(size_t(w) * h);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
  Report(st, w, h);
}

// ---- ours ----------------------------------------------------------------------
void Blit(benchmark::State& st, int mode, int param, int trans) {
  Scene sc(st.range(0), st.range(1));
  // Has to follow the Scene, whose constructor calls ResetKitDrawing.
  SetDrawBlend(mode, param);
  for (auto _ : st) {
    DrawImage(0, 0, sc.src, trans);
    benchmark::ClobberMemory();
  }
  Report(st, sc.w, sc.h);
}
void BM_OpaqueBlit(benchmark::State& st) { Blit(st, 0, 255, 0); }
void BM_AlphaBlit128(benchmark::State& st) { Blit(st, 1, 128, 0); }
void BM_Additive(benchmark::State& st) { Blit(st, 2, 255, 0); }
// The only one of the four that passes 1 for trans; its pixman partner likewise reads the source's
// alpha.
void BM_MultiplyAlpha11(benchmark::State& st) { Blit(st, 11, 128, 1); }

void BM_BilinearRotatedQuad(benchmark::State& st) {
  Scene sc(st.range(0), st.range(1));
  SetSamplingMode(1);
  SetDrawBlend(1, 255);
  for (auto _ : st) {
    DrawImageRotatedF(sc.w / 2.0f, sc.h / 2.0f, 0.7, 0.3, sc.src, 1);
    benchmark::ClobberMemory();
  }
  Report(st, sc.w, sc.h);
}

// A large image drawn turned and shrunk (a game's 8192 x 8192 picture at 10 %
// zoom): the draw reads a few texels of each of many rows, so its cost must
// follow the pixels drawn, not the area of the source they come from.
void BM_RotatedShrunkLargeImage(benchmark::State& st) {
  // The size is fixed because this benchmark's argument is the sampling mode, 0 or 1, not a width.
  Scene sc(640, 480);
  const int big = CreateRenderTarget(8192, 8192, 1);
  KitSurface* s = FindImageSurface(big);
  // The largest sum is 8191 * 3 + 8191 * 5 = 65528, so the pattern stays in the low 16 bits and
  // alpha stays 255.
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) s->Row(y)[x] = 0xFF000000u | uint32_t(x * 3 + y * 5);
  SetSamplingMode(static_cast<int>(st.range(0)));
  SetDrawBlend(1, 255);
  for (auto _ : st) {
    DrawImageRotatedF(sc.w / 2.0f, sc.h / 2.0f, 0.1, 0.5, big, 1);
    benchmark::ClobberMemory();
  }
  SetSamplingMode(0);
  // The picture takes 8192 * 8192 * 4 bytes, 256 MiB, and is not part of the Scene, so it is given
  // back here.
  DeleteImage(big);
}

void BM_NearestStretch2x(benchmark::State& st) {
  Scene sc(st.range(0), st.range(1));
  for (auto _ : st) {
    // Half the width and height drawn over the full frame: each source pixel covers 2 x 2 target
    // pixels.
    DrawImageStretched(0, 0, sc.w, sc.h, sc.srcHalf, 0);
    benchmark::ClobberMemory();
  }
  Report(st, sc.w, sc.h);
}

void BM_Blur(benchmark::State& st, int width) {
  Scene sc(st.range(0), st.range(1));
  const int img = CreateRenderTarget(sc.w, sc.h, 0);
  for (auto _ : st) {
    ApplyImageFilter(img, 1, width, 400);
    benchmark::ClobberMemory();
  }
  Report(st, sc.w, sc.h);
}
void BM_Blur8(benchmark::State& st) { BM_Blur(st, 8); }
void BM_Blur16(benchmark::State& st) { BM_Blur(st, 16); }

void BM_HsbFilter(benchmark::State& st) {
  Scene sc(st.range(0), st.range(1));
  for (auto _ : st) {
    ApplyImageFilter(sc.src, 5, 0, 30, 40, 20);
    benchmark::ClobberMemory();
  }
  Report(st, sc.w, sc.h);
}

// ---- pixman equivalents -----------------------------------------------------------
// Composes the whole scene as often as the benchmark asks, then lets the images go.
void TimeComposite(benchmark::State& st, const Scene& sc, pixman_op_t op, pixman_image_t* s, pixman_image_t* m,
                   pixman_image_t* d) {
  for (auto _ : st) {
    pixman_image_composite32(op, s, m, d, 0, 0, 0, 0, 0, 0, sc.w, sc.h);
    benchmark::ClobberMemory();
  }
  // Takes over the caller's references, so the images must not be used after the call. The mask
  // may be null, meaning full strength, and unref does not accept null.
  if (m) pixman_image_unref(m);
  pixman_image_unref(s);
  pixman_image_unref(d);
  Report(st, sc.w, sc.h);
}

void PixmanComposite(benchmark::State& st, pixman_op_t op, int maskAlpha, bool srcAlpha) {
  Scene sc(st.range(0), st.range(1));
  // With x8r8g8b8 pixman takes every source pixel as opaque, although the Scene stores alphas of
  // 128 to 255; a8r8g8b8 makes those alphas count.
  pixman_image_t* s = Wrap(*FindImageSurface(sc.src), srcAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8);
  pixman_image_t* d = Wrap(KitBackScreen(), PIXMAN_x8r8g8b8);
  // Pixman colours have 16 bits a channel; times 257 maps 255 to 65535 and 128 to 32896. Only the
  // alpha of this mask scales the source.
  pixman_color_t mc = {0, 0, 0, static_cast<uint16_t>(maskAlpha * 257)};
  // At 255 a mask would change nothing, so none is made and pixman is spared the extra operand.
  pixman_image_t* m = maskAlpha < 255 ? pixman_image_create_solid_fill(&mc) : nullptr;
  TimeComposite(st, sc, op, s, m, d);
}
void BM_Pixman_OpaqueBlit(benchmark::State& st) { PixmanComposite(st, PIXMAN_OP_SRC, 255, false); }
void BM_Pixman_AlphaBlit128(benchmark::State& st) { PixmanComposite(st, PIXMAN_OP_OVER, 128, false); }
void BM_Pixman_Additive(benchmark::State& st) { PixmanComposite(st, PIXMAN_OP_ADD, 255, false); }
void BM_Pixman_MultiplyAlpha(benchmark::State& st) { PixmanComposite(st, PIXMAN_OP_MULTIPLY, 128, true); }

void BM_Pixman_BilinearRotatedQuad(benchmark::State& st) {
  Scene sc(st.range(0), st.range(1));
  pixman_image_t* s = Wrap(*FindImageSurface(sc.src), PIXMAN_a8r8g8b8);
  pixman_image_t* d = Wrap(KitBackScreen(), PIXMAN_x8r8g8b8);
  // Target -> source: translate to the centre, turn back, scale by 1 / 0.7.
  pixman_f_transform ft;
  pixman_f_transform_init_identity(&ft);
  // Each call adds its step after the earlier ones, so their order matters: turning and scaling
  // must happen while the centre is at the origin. The target's centre (320, 240) goes to (0, 0)
  // and back to (320, 240), while a point 70 pixels from it reads the source 100 pixels from it.
  pixman_f_transform_translate(&ft, nullptr, -sc.w / 2.0, -sc.h / 2.0);
  pixman_f_transform_rotate(&ft, nullptr, std::cos(-0.3), std::sin(-0.3));
  pixman_f_transform_scale(&ft, nullptr, 1 / 0.7, 1 / 0.7);
  pixman_f_transform_translate(&ft, nullptr, sc.w / 2.0, sc.h / 2.0);
  pixman_transform t;
  // The steps are combined in floating point and rounded to pixman's 16.16 fixed point just once.
  pixman_transform_from_pixman_f_transform(&t, &ft);
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // At 640x480 the quad is 448 x 336. Outside it the source reads as transparent, so OVER leaves
  // the target as it was, yet the reported rate counts the whole frame.
  TimeComposite(st, sc, PIXMAN_OP_OVER, s, nullptr, d);
}

void BM_Pixman_NearestStretch2x(benchmark::State& st) {
  Scene sc(st.range(0), st.range(1));
  pixman_image_t* s = Wrap(*FindImageSurface(sc.srcHalf), PIXMAN_x8r8g8b8);
  pixman_image_t* d = Wrap(KitBackScreen(), PIXMAN_x8r8g8b8);
  pixman_transform t;
  // The transform leads from target to source, so doubling the size takes a scale of 0.5: target
  // column 639 reads source column 319.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
  TimeComposite(st, sc, PIXMAN_OP_SRC, s, nullptr, d);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Apply(Dims);
BENCHMARK(BM_OpaqueBlit)->Apply(Dims);
BENCHMARK(BM_Pixman_OpaqueBlit)->Apply(Dims);
BENCHMARK(BM_AlphaBlit128)->Apply(Dims);
BENCHMARK(BM_Pixman_AlphaBlit128)->Apply(Dims);
BENCHMARK(BM_Additive)->Apply(Dims);
BENCHMARK(BM_Pixman_Additive)->Apply(Dims);
BENCHMARK(BM_MultiplyAlpha11)->Apply(Dims);
BENCHMARK(BM_Pixman_MultiplyAlpha)->Apply(Dims);
BENCHMARK(BM_BilinearRotatedQuad)->Apply(Dims);
// Runs once per sampling mode and reports time only, so it does not go through Dims.
BENCHMARK(BM_RotatedShrunkLargeImage)->Arg(0)->Arg(1)->ArgNames({"bilinear"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Pixman_BilinearRotatedQuad)->Apply(Dims);
BENCHMARK(BM_NearestStretch2x)->Apply(Dims);
BENCHMARK(BM_Pixman_NearestStretch2x)->Apply(Dims);
BENCHMARK(BM_Blur8)->Apply(Dims);
BENCHMARK(BM_Blur16)->Apply(Dims);
BENCHMARK(BM_HsbFilter)->Apply(Dims);
