#pragma once
// What the processor offers beyond the baseline the build targets, asked
// once per process, so that a faster routine compiled for those features
// is only used where they exist.

namespace decompress {

bool cpu_has_bmi2();
// Carry-less multiplication on 128-bit registers (with SSE4.1).
bool cpu_has_clmul();
// Carry-less multiplication on 256-bit registers (with AVX2).
bool cpu_has_wide_clmul();

}  // namespace decompress
