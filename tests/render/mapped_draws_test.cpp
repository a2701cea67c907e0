// Rotated, zoomed and slanted draws through each form of the fused kernel
// (the scalar path, the AVX2 kernel and the AVX-512 one where the processor
// has it), under every blend form a picture can take: the targets must agree
// pixel for pixel. The target is wider than a tile of the draw's walk and taller than
// a band of it, so segments split at tile edges, rows shorter than eight
// pixels at the image's corners and rows clipped at every target edge are
// all crossed; sub-images must never be read beyond.
#include <iterator>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/render/draw_state.h"
#include "platform/render/mapped_kernel_wide.h"
#include "platform/render/mapped_kernel_wide_for_tests.h"
#include "platform/render/simd.h"
#include "platform/render/upright_bilinear.h"
#include "kernel_blend_cases.h"
#include "render_test_util.h"

namespace {

// The AVX-512 kernel's forms, each taken where the processor runs it
// faster: texels loaded one by one or gathered; bilinear mixes through byte
// permutes (texel pairs loaded) or in 16-bit words (texel pairs loaded or
// gathered). Each combination is tried here.
enum MappedForm { kMappedScalar, kMappedAvx2, kMappedWide, kMappedWideWords, kMappedWideGathered };
constexpr MappedForm kVectorForms[] = {kMappedAvx2, kMappedWide, kMappedWideWords, kMappedWideGathered};

void UseMappedForm(MappedForm form) {
  render_simd::SetEnabled(form != kMappedScalar);
  mapped_wide::SetEnabled(form >= kMappedWide);
  const bool gathered = form == kMappedWideGathered, words = form >= kMappedWideWords;
  mapped_wide::SetTexelFetch(gathered ? mapped_wide::TexelFetch::kGather : mapped_wide::TexelFetch::kLoads);
  mapped_wide::SetBilinearForm(words ? mapped_wide::BilinearForm::kWords : mapped_wide::BilinearForm::kPermutes);
}

const char* FormName(MappedForm form) {
  switch (form) {
    case kMappedScalar: return "scalar";
    case kMappedAvx2: return "AVX2";
    case kMappedWide: return "AVX-512";
    case kMappedWideWords: return "AVX-512 in words";
    case kMappedWideGathered: return "AVX-512 gathering, in words";
  }
  return "?";
}

// Every form back on when a test ends, however it ends.
struct MappedFormsAfterwards {
  ~MappedFormsAfterwards() {
    UseMappedForm(kMappedWide);
    mapped_wide::SetTexelFetch(mapped_wide::TexelFetch::kMeasured);
    mapped_wide::SetBilinearForm(mapped_wide::BilinearForm::kMeasured);
    ResetKitDrawing();
  }
};

constexpr int kMappedW = 203, kMappedH = 45;

void ScribbleMapped(KitSurface* s, uint32_t seed, bool opaque) {
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      uint32_t p = Next(&seed);
      // Whole transparent and whole opaque areas, where blocks are skipped or copied.
      const int area = (x / 9 + y / 5) % 5;
      if (area == 0) p &= 0x00FFFFFFu;
      if (area == 1) p |= 0xFF000000u;
      s->Row(y)[x] = opaque ? (p | 0xFF000000u) : p;
    }
}

struct BlendForm {
  const char* what;
  int mode, param, bright;
  bool targetAlpha, mask;
};

// The draw's target (the back screen, of w x h, or an image with alpha of
// that size) scribbled over, the screen mask set where the form asks for it,
// and the form's blend chosen.
int ScribbledTarget(const BlendForm& f, int w, int h) {
  const int target = f.targetAlpha ? CreateRenderTarget(w, h, 1) : KIT_BACK_SCREEN;
  ScribbleMapped(FindImageSurface(target), 11, !f.targetAlpha);
  if (f.mask) {
    CreateMaskLayer();
    uint32_t seed = 5;
    for (uint8_t& v : MaskLayer().values) v = static_cast<uint8_t>(Next(&seed));
  }
  SetDrawTarget(target);
  SetDrawBlend(f.mode, f.param);
  return target;
}

// Draws the same shapes as a picture list would, with the kernels off and on.
std::vector<uint32_t> DrawMappedScene(const BlendForm& f, bool bilinear, double scaleX, double scaleY, double angle,
                                      MappedForm form) {
  ResetKitDrawing();
  UseMappedForm(form);
  KitResizeBackScreen(kMappedW, kMappedH);
  const int image = CreateRenderTarget(70, 50, 1);
  ScribbleMapped(FindImageSurface(image), 3, false);
  const int target = ScribbledTarget(f, kMappedW, kMappedH);
  SetSamplingMode(bilinear ? 1 : 0);
  SetDrawBrightness(f.bright, 255, f.bright / 2);
  const int sub = DeriveSubImage(9, 4, 41, 27, image);
  DrawImageRotatedPivot(kMappedW / 2, kMappedH / 2, 35, 25, scaleX, scaleY, angle, image, 1, 0, 0);
  DrawImageRotatedPivot(-6, kMappedH - 3, 20, 13, scaleX, scaleY, -angle, sub, 1, 1, 0);
  DrawImageRotatedPivot(kMappedW + 4, 2, 20, 13, scaleY, scaleX, angle + 1, sub, 0, 0, 1);
  DrawImageQuadF(150.5f, 1.2f, 201.7f, 9.9f, 190.3f, 44.1f, 140.6f, 40.2f, sub, 1);
  DrawImageStretched(-11, 30, 120, 52, sub, 1);
  const KitSurface* s = FindImageSurface(target);
  std::vector<uint32_t> out;
  for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->width);
  return out;
}

// Every blend form a picture can take.
const BlendForm kBlendForms[] = {
    {"blend, source alpha", 1, 200, 255, false, false},
    {"blend at full weight", 1, 255, 255, false, false},
    {"mode 0 onto the screen", 0, 255, 255, false, false},
    {"blend under brightness", 1, 180, 120, false, false},
    {"additive under brightness", 2, 200, 200, false, false},
    {"subtractive", 3, 150, 255, false, false},
    {"multiplicative", 4, 255, 255, false, false},
    {"inverted", 10, 220, 255, false, false},
    {"blend into a target with alpha", 1, 200, 90, true, false},
    {"multiplicative into a target with alpha", 11, 130, 255, true, false},
    {"mode 0 copying into a target with alpha", 0, 255, 255, true, false},
    {"additive into a target with alpha", 2, 255, 255, true, false},
    {"under the screen mask", 1, 200, 255, false, true},
};

TEST(MappedDraws, MatchTheScalarPathInEveryBlendForm) {
  const MappedFormsAfterwards restore;
  struct Map {
    double scaleX, scaleY, angle;
  };
  const Map maps[] = {{1.0, 1.0, 0.5},  {0.5, 0.7, 2.2}, {1.9, 1.3, -0.3}, {3.1, 2.0, 4.0},
                      {0.3, 0.4, 1.0},  {1.0, 1.0, 1.5707963267948966}, {2.0, 0.6, 0.0},
                      {0.55, 1.7, 0.8}, {1.25, 0.9, -2.6}};
  for (const BlendForm& f : kBlendForms)
    for (bool bilinear : {false, true})
      for (const Map& m : maps) {
        const std::vector<uint32_t> scalar = DrawMappedScene(f, bilinear, m.scaleX, m.scaleY, m.angle, kMappedScalar);
        for (MappedForm form : kVectorForms) {
          const std::vector<uint32_t> vector = DrawMappedScene(f, bilinear, m.scaleX, m.scaleY, m.angle, form);
          for (size_t i = 0; i < scalar.size(); ++i)
            if (scalar[i] != vector[i]) {
              ADD_FAILURE() << f.what << (bilinear ? ", bilinear" : ", nearest") << ", scale " << m.scaleX << " x "
                            << m.scaleY << ", angle " << m.angle << ", " << FormName(form) << ": pixel ("
                            << i % kMappedW << ", " << i / kMappedW << ") scalar " << std::hex << scalar[i]
                            << " vector " << vector[i];
              break;
            }
        }
      }
}

// The kernels themselves over segments of every length from 1 to 49 (whole
// blocks of 8 and 16, and every tail) and longer ones about the nearest
// kernel's batches of 64 pixels and the bilinear kernel's of 128, starting inside the image, at each of its
// edges and beyond them, in the kernels' blend cases, from an image and from
// one as narrow and short as bilinear draws take: the AVX-512 kernel must
// write what the AVX2 kernel writes, and nothing outside the segments.
// Where the processor has the extensions the wide kernel must take every
// draw (so this machine really runs it).
TEST(MappedDraws, WideKernelWritesWhatTheAvx2KernelWrites) {
  const MappedFormsAfterwards restore;
  constexpr int kStride = 41, kRowPixels = 272;
  std::vector<int> lengths;
  for (int n = 1; n <= 49; ++n) lengths.push_back(n);
  for (int n : {63, 64, 65, 127, 128, 129, 143, 144, 145, 257}) lengths.push_back(n);
  struct Size {
    int W, H;
  };
  int wideDraws = 0;
  for (const Size size : {Size{37, 29}, Size{2, 2}}) {
    const int W = size.W, H = size.H;
    std::vector<uint32_t> image(static_cast<size_t>(kStride) * H);
    uint32_t seed = 17;
    for (size_t i = 0; i < image.size(); ++i) {
      uint32_t p = Next(&seed);
      if (i % 7 == 0) p &= 0x00FFFFFFu;
      if (i % 5 == 0) p |= 0xFF000000u;
      // Beyond the image's width lies another image's pixels: they must never show.
      image[i] = (i % kStride) < static_cast<size_t>(W) ? p : 0xDEADBEEFu;
    }
    struct Step {
      int32_t dU, dV;
    };
    const Step steps[] = {{65536, 0}, {46341, 46341}, {-30000, 52000}, {131072, -98304}, {20000, 9000}};
    // Starting points in 16.16: inside, at the left and top edges, beyond the right and bottom edges
    // (from the 2 x 2 image's edges or beyond them).
    const int32_t starts[][2] = {{3 << 16, 4 << 16}, {-(2 << 16), 10 << 16}, {5 << 16, -(3 << 16)},
                                 {(W - 3) << 16, (H - 2) << 16}, {12 << 16 | 0x8123, 7 << 16 | 0x40FF}};
    for (const KernelBlendCase& c : kKernelBlendCases)
      for (bool bilinear : {false, true})
        for (const Step& st : steps) {
          render_simd::MappedArgs a;
          c.Into(&a);
          a.pixels = image.data();
          a.stride = kStride;
          a.W = W;
          a.H = H;
          a.bilinear = bilinear;
          a.dU = st.dU;
          a.dV = st.dV;
          ASSERT_TRUE(render_simd::CanBlendMapped(a));
          std::vector<uint32_t> target[std::size(kVectorForms)];
          for (MappedForm form : kVectorForms) {
            std::vector<uint32_t>& t = target[form - kMappedAvx2];
            t.resize(static_cast<size_t>(kRowPixels) * lengths.size() * 5);
            uint32_t tseed = 23;
            for (uint32_t& p : t) p = c.dstAlpha ? Next(&tseed) : (Next(&tseed) | 0xFF000000u);
            std::vector<render_simd::MappedSegment> segs;
            for (size_t l = 0; l < lengths.size(); ++l)
              for (int k = 0; k < 5; ++k)
                segs.push_back({t.data() + (l * 5 + k) * kRowPixels + 7, starts[k][0], starts[k][1], lengths[l]});
            UseMappedForm(form);
            if (form != kMappedAvx2) {
              const bool took = mapped_wide::BlendMapped(a, segs.data(), static_cast<int>(segs.size()));
              EXPECT_EQ(took, bilinear ? CpuHasAvx512Vbmi() && CpuHasAvx512Vnni() : CpuHasAvx512Bw());
              if (!took) render_simd::BlendMapped(a, segs.data(), static_cast<int>(segs.size()));
              wideDraws += took;
            } else {
              render_simd::BlendMapped(a, segs.data(), static_cast<int>(segs.size()));
            }
          }
          for (int wide : {1, 2, 3})
            for (size_t i = 0; i < target[0].size(); ++i)
              if (target[0][i] != target[wide][i]) {
                const int row = static_cast<int>(i / kRowPixels);
                ADD_FAILURE() << W << " x " << H << " image, op " << c.op << (bilinear ? " bilinear" : " nearest")
                              << " step " << st.dU << ", " << st.dV << ": segment of " << lengths[row / 5]
                              << " pixels from start " << row % 5 << ", pixel "
                              << static_cast<int>(i % kRowPixels) - 7 << ": AVX2 " << std::hex << target[0][i] << ' '
                              << FormName(static_cast<MappedForm>(kMappedAvx2 + wide)) << ' ' << target[wide][i];
                break;
              }
        }
  }
  if (CpuHasAvx512Bw()) {
    EXPECT_GT(wideDraws, 0);
  }
}

// Upright bilinear draws (zoomed and mirrored, not turned) take their own
// path: source rows mixed across once a draw, target rows mixed down. Its
// pixels must be the general path's, in each kernel form, for images of
// every size from 1 to 40 and larger ones, enlarged and shrunk, at
// fractional positions, mirrored, cut by each edge of the target, with
// transparent and opaque sources and in every blend form.
struct UprightCase {
  int w, h;
  double zoomX, zoomY;
  bool opaque;
};

constexpr int kUprightW = 150, kUprightH = 100;

std::vector<uint32_t> DrawUprightScene(const BlendForm& f, const UprightCase& c, MappedForm form, bool upright) {
  ResetKitDrawing();
  UseMappedForm(form);
  upright_bilinear::SetEnabled(upright);
  KitResizeBackScreen(kUprightW, kUprightH);
  // The image lies inside a larger one, whose pixels around it must never show.
  const int sheet = CreateRenderTarget(c.w + 5, c.h + 3, 1);
  ScribbleMapped(FindImageSurface(sheet), static_cast<uint32_t>(7 * c.w + c.h), c.opaque);
  const int image = DeriveSubImage(2, 1, c.w, c.h, sheet);
  const int target = ScribbledTarget(f, kUprightW, kUprightH);
  SetSamplingMode(1);
  SetDrawBrightness(f.bright, 255, f.bright / 2);
  const float dw = static_cast<float>(c.w * c.zoomX), dh = static_cast<float>(c.h * c.zoomY);
  const float W = kUprightW, H = kUprightH;
  // Inside, at fractions of a pixel; about a pivot, mirrored both ways;
  // across the left and top edges without the source's alpha; across the
  // right and bottom edges mirrored left to right; and at whole pixels.
  DrawImageStretchedF(3.25f, 2.75f, 3.25f + dw, 2.75f + dh, image, 1);
  DrawImageRotatedPivotFastF(W / 2 + 0.4f, H / 2 - 0.3f, c.w / 2.0f, c.h / 2.0f, static_cast<float>(c.zoomX),
                             static_cast<float>(c.zoomY), 0.0f, image, 1, 1, 1);
  DrawImageStretchedF(-dw / 3, 0.5f - dh / 3, 2 * dw / 3, 0.5f + 2 * dh / 3, image, 0);
  DrawImageStretchedF(W + dw / 3 + 0.1f, H - dh / 2, W - 2 * dw / 3 + 0.1f, H + dh / 2, image, 1);
  DrawImageStretched(kUprightW / 3, kUprightH / 4, kUprightW / 3 + static_cast<int>(dw) + 1,
                     kUprightH / 4 + static_cast<int>(dh) + 1, image, 1);
  const KitSurface* s = FindImageSurface(target);
  std::vector<uint32_t> out;
  for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->Row(y), s->Row(y) + s->width);
  return out;
}

// Every form of the upright path against the general path's scalar form.
void ExpectUprightMatches(const BlendForm& f, const UprightCase& c) {
  const std::vector<uint32_t> general = DrawUprightScene(f, c, kMappedScalar, false);
  for (MappedForm form : {kMappedScalar, kMappedAvx2, kMappedWide}) {
    const std::vector<uint32_t> upright = DrawUprightScene(f, c, form, true);
    for (size_t i = 0; i < general.size(); ++i)
      if (general[i] != upright[i]) {
        ADD_FAILURE() << f.what << ", " << c.w << " x " << c.h << " image zoomed " << c.zoomX << " x " << c.zoomY
                      << (c.opaque ? ", opaque" : ", transparent in places")
                      << ", " << FormName(form)
                      << ": pixel (" << i % kUprightW << ", " << i / kUprightW << ") general " << std::hex
                      << general[i] << " upright " << upright[i];
        return;
      }
  }
}

struct UprightAfterwards : MappedFormsAfterwards {
  ~UprightAfterwards() { upright_bilinear::SetEnabled(true); }
};

const double kZooms[] = {0.37, 0.5, 0.99, 1.0, 1.01, 1.5, 2.0, 3.33};

TEST(UprightBilinearDraws, MatchTheGeneralPathForEverySizeAndZoom) {
  const UprightAfterwards restore;
  std::vector<int> sizes;
  for (int n = 1; n <= 40; ++n) sizes.push_back(n);
  for (int n : {57, 101}) sizes.push_back(n);
  const BlendForm& picture = kBlendForms[0];
  for (int w : sizes)
    for (size_t z = 0; z < std::size(kZooms); ++z) {
      // Heights from 1 up, not the width, and the zooms of both axes in turn.
      const int h = (w * 7) % 41 + 1;
      const double zoomY = kZooms[(z + static_cast<size_t>(w)) % std::size(kZooms)];
      ExpectUprightMatches(picture, {w, h, kZooms[z], zoomY, (w + z) % 3 == 0});
    }
}

TEST(UprightBilinearDraws, MatchTheGeneralPathInEveryBlendForm) {
  const UprightAfterwards restore;
  const UprightCase cases[] = {{37, 29, 1.5, 2.0, false}, {23, 40, 0.37, 0.99, false}, {13, 7, 3.33, 1.01, true},
                               {40, 33, 1.0, 0.5, false}, {1, 9, 2.0, 1.5, false}};
  for (const BlendForm& f : kBlendForms)
    for (const UprightCase& c : cases) ExpectUprightMatches(f, c);
}


}  // namespace
