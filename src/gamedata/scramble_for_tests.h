// The program never calls these: tests and benchmarks switch the scrambler between its AVX2 kernels and the byte-at-a-time path to compare the two.
#pragma once

// Whether the scrambler uses the processor's AVX2 kernels, pass by pass (else
// one byte at a time); switching them on where the processor lacks them does nothing.
bool ScrambleVectorsEnabled();
void SetScrambleVectorsEnabled(bool on);
