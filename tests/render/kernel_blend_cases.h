// The blends the fused kernels are checked over: each colour operation,
// targets with and without alpha, source alpha or a constant weight, full
// and partial weights, brightness and inversion.
#pragma once

#include <cstdint>

#include "platform/render/simd.h"

struct KernelBlendCase {
  render_simd::Op op;
  bool dstAlpha, alphaWeights;
  uint32_t bright, invert, param;

  // Sets the blend fields a kernel's arguments share.
  template <class Args>
  void Into(Args* a) const {
    a->op = op;
    a->dstAlpha = dstAlpha;
    a->alphaWeights = alphaWeights;
    a->bright = bright;
    a->invert = invert;
    a->param = param;
  }
};

inline constexpr KernelBlendCase kKernelBlendCases[] = {
    {render_simd::kOpLerp, false, true, 0x00FFFFFFu, 0, 200},  {render_simd::kOpLerp, false, true, 0x00FFFFFFu, 0, 255},
    {render_simd::kOpLerp, true, true, 0x00806040u, 0, 170},   {render_simd::kOpLerp, false, false, 0x00FFFFFFu, 0, 90},
    {render_simd::kOpLerp, false, false, 0x00FFFFFFu, 0, 255}, {render_simd::kOpMul, true, true, 0x00FFFFFFu, 0, 130},
    {render_simd::kOpMul, false, false, 0x00C08040u, 0, 255},  {render_simd::kOpAdd, false, true, 0x00C0C0C0u, 0, 200},
    {render_simd::kOpSub, false, true, 0x00FFFFFFu, 0, 150},   {render_simd::kOpLerp, false, true, 0x00FFFFFFu, 0x00FFFFFFu, 220},
};
