// The program never calls these: tests use them to compare this form and each of its choices with the others.
#pragma once

namespace mapped_wide {

// Switches this form off (or back on where the processor has it), so tests
// can compare it with the AVX2 kernel. ResetKitDrawing does not touch it.
void SetEnabled(bool on);

// Two choices of this form whose speed depends on the processor (its
// gathers and its byte permutes of two tables cost differently from one
// family to another). Unless told (kMeasured), each is made once a process,
// on the first draw that needs it, by timing both ways on a small draw in
// the caches. The pixels are the same either way; tests name each in turn.
// ResetKitDrawing does not touch them.
// Nearest draws fetch a block's sixteen texels, bilinear draws in words
// (below) its texel pairs, by loads joined by shuffles or by gathers.
enum class TexelFetch { kMeasured, kLoads, kGather };
void SetTexelFetch(TexelFetch fetch);
TexelFetch TexelFetchInUse();  // kLoads or kGather
// Bilinear draws mix through byte permutes (their texel pairs loaded), or in
// 16-bit words (their texel pairs fetched as above).
enum class BilinearForm { kMeasured, kPermutes, kWords };
void SetBilinearForm(BilinearForm form);
BilinearForm BilinearFormInUse();  // kPermutes or kWords

}  // namespace mapped_wide
