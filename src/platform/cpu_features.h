// What the processor offers beyond baseline x86-64, asked once.
#pragma once

// True on an x86-64 processor with AVX2 (false on every other machine).
bool CpuHasAvx2();
