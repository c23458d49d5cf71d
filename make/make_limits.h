#pragma once
// The fixed limits of make. Each one is reported with make's own message
// where it is reached; the storage behind them is ordinary C++ strings.
#include <cstddef>

namespace mk {

// Lines, expansions, macro names and recipe texts are bounded by memory
// alone; what is fixed is the nesting.
// Makefiles open at once, the top-level one included.
constexpr int kMaxOpenFiles = 11;
// Open .IF levels.
constexpr int kMaxIfDepth = 25;
// -f options.
constexpr int kMaxMakefiles = 6;
// Buckets of the macro and the target table.
constexpr unsigned kHashBuckets = 200;

// Exit statuses.
constexpr int kExitUsage = 2;
constexpr int kExitFatal = 255;

}  // namespace mk
