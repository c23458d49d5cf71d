#pragma once
// Matching target names against %-patterns. Each pattern is compiled once
// into a small automaton; every automaton advances in one pass over a name,
// character by character, without back-tracking. Each state has a single
// fall-back, the state just after the %, so a name whose suffix only matches
// after re-aligning inside the stem is not matched (%aab rejects aaab).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "make/records.h"

namespace mk {

struct MakeState;

// Longest %-target name that keeps every state number in one byte.
constexpr std::size_t kMaxPatternLength = 252;
constexpr std::uint8_t kNoState = 255;

struct PatternMatcher {
  enum Status : std::uint8_t { kRunning = 0, kRejected = 1, kAccepted = 4 };
  enum StateFlag : std::uint8_t { kPercent = 0x1, kFirstAfterPercent = 0x2, kAccepting = 0x4 };

  struct State {
    std::uint8_t fallback = kNoState;
    std::uint8_t next = kNoState;
    char character = 0;
    std::uint8_t flags = 0;
  };

  std::uint8_t status = kRunning;
  std::size_t stem_start = 0;
  std::size_t stem_length = 0;
  unsigned current = 0;
  unsigned state_count = 0;  // pattern length + 3
  target_cell* pattern = nullptr;
  std::vector<State> states;  // one per pattern character, one for the end

  // Feeds the character at position `position` of the name (0 at its end).
  std::uint8_t step(MakeState& state, char c, std::size_t position);
};

// All compiled patterns, most recently compiled first.
struct PatternMatchers {
  std::vector<PatternMatcher> newest_last;  // iterate in reverse for list order
};

// Compiles the pattern of a %-target cell and puts it at the front of the list.
void compile_pattern(MakeState& state, PatternMatchers& matchers, target_cell& pattern);

struct PatternMatch {
  target_cell* pattern = nullptr;  // null: no pattern matched
  std::string stem;
};

// The pattern that matches name best: the longest one, the most recently
// compiled among equals (with the ambiguity warning).
PatternMatch best_pattern(MakeState& state, PatternMatchers& matchers, std::string_view name);

}  // namespace mk
