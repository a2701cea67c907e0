// The effect command's step over a range of pictures, replaceable so that a
// test can see which range and values the command hands on.
#pragma once

#include <cstdint>

using PictureEffectStep = void (*)(const int32_t& first, const int32_t& last, const int32_t& kind, const int32_t& a,
                                   const int32_t& b, const int32_t& c, const int32_t& d);
// Tests only: replaces the picture list's own step (ApplyPictureEffect), which
// null and the program reset put back.
void SetPictureEffectStepForTests(PictureEffectStep step);
