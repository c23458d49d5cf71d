#include "cpu_features.h"

#if defined(__x86_64__)
// The C library's record of the processor's features. Its header is
// written in C; clang does not take _Bool in C++ as gcc does.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

namespace decompress {

// From the features the C library found at start: asking the processor
// (or the compiler's run-time, which asks it at every start) costs more
// than a small file takes to check, on virtual machines above all.
#if defined(__x86_64__)
bool cpu_has_bmi2() {
  static const bool yes = CPU_FEATURE_ACTIVE(BMI2);
  return yes;
}
bool cpu_has_clmul() {
  static const bool yes = CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(SSE4_1);
  return yes;
}
bool cpu_has_wide_clmul() {
  static const bool yes = cpu_has_clmul() && CPU_FEATURE_ACTIVE(VPCLMULQDQ) && CPU_FEATURE_ACTIVE(AVX2);
  return yes;
}
#else
bool cpu_has_bmi2() { return false; }
bool cpu_has_clmul() { return false; }
bool cpu_has_wide_clmul() { return false; }
#endif

}  // namespace decompress
