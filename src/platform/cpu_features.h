// What the processor offers beyond baseline x86-64, asked once.
#pragma once

// True on an x86-64 processor with AVX2 (false on every other machine).
bool CpuHasAvx2();
// True where, beside AVX2, the 256-bit forms of the AVX-512 dot-product
// instructions (VL and VNNI) exist.
bool CpuHasAvx512Vnni();
// True where AVX-512 F, VL, BW and DQ (512-bit integer vectors with mask
// registers) exist beside AVX2.
bool CpuHasAvx512Bw();
// True where AVX-512 F, VL, BW, DQ and VBMI (byte permutes and multishifts)
// exist beside AVX2.
bool CpuHasAvx512Vbmi();
