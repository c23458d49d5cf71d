#pragma once
// The fixed limits of make. Each one is reported with make's own message
// where it is reached; the storage behind them is ordinary C++ strings.
#include <cstddef>

namespace mk {

// One logical makefile line, NUL included ("line too long: limit %d").
constexpr std::size_t kLineBufferSize = 2048;
// Room of one expansion, NUL included: a result of 2048 characters or more
// is "Expansion too long".
constexpr std::size_t kExpansionRoom = 2048;
// Makefiles open at once, the top-level one included.
constexpr int kMaxOpenFiles = 11;
// Open .IF levels.
constexpr int kMaxIfDepth = 25;
// Longer macro names are cut with a warning.
constexpr std::size_t kMaxMacroName = 60;
// -f options.
constexpr int kMaxMakefiles = 6;
// Buckets of the macro and the target table.
constexpr unsigned kHashBuckets = 200;

// Exit statuses.
constexpr int kExitUsage = 2;
constexpr int kExitFatal = 255;

}  // namespace mk
