/*
 * Compiles each %-pattern into a chain of states and finds the best one for a name.
 * compile_pattern adds a matcher to the list; best_pattern resets the matchers, feeds them the
 * name one character at a time through step, and chooses among those that accepted. A matcher
 * carries its current state and stem bounds from step to step, so one list can serve only one
 * search at a time.
 */
#include "make/pattern_matcher.h"

#include "make/diagnostics.h"
#include "make/make_state.h"

namespace mk {

void compile_pattern(MakeState& state, PatternMatchers& matchers, target_cell& pattern) {
  const std::string& name = pattern.name;
  if (name.size() > kMaxPatternLength) report_fatal(state, "meta-rule too long: \"%S\"", name);
  const std::size_t n = name.size();

  PatternMatcher matcher;
  matcher.state_count = static_cast<unsigned>(n + 3);
  matcher.pattern = &pattern;
  matcher.states.resize(n + 1);

  // Before the % there is no fall-back, so a wrong character there rejects the name at once;
  // behind it a mismatch goes back to the state after the %.
  std::uint8_t after_percent = kNoState;
  bool seen_percent = false;
  for (std::size_t i = 0; i <= n; ++i) {
    PatternMatcher::State& st = matcher.states[i];
    const char c = i < n ? name[i] : '\0';
    if (i > 0 && name[i - 1] == '%') st.flags |= PatternMatcher::kFirstAfterPercent;
    if (c == '\0') {
      st.next = kNoState;
      st.fallback = after_percent;
      st.flags |= PatternMatcher::kAccepting;
    } else if (c == '%') {
      if (seen_percent) report_error(state, "Only a single %% allowed in a target pattern");
      seen_percent = true;
      after_percent = static_cast<std::uint8_t>(i + 1);
      st.next = static_cast<std::uint8_t>(i + 1);
      st.flags = PatternMatcher::kPercent;
    } else {
      st.character = c;
      st.next = static_cast<std::uint8_t>(i + 1);
      st.fallback = after_percent;
    }
  }
  matchers.newest_last.push_back(std::move(matcher));
  pattern.status |= kCellPatternCompiled;
}

std::uint8_t PatternMatcher::step(MakeState& state, char c, std::size_t position) {
  for (;;) {
    if (current >= state_count || current >= states.size())
      report_fatal(state, "Internal, bad current dfa state %d in [%S]", static_cast<int>(current),
                   pattern->name);
    const State& st = states[current];
    if (c == '\0' && st.character != '\0' && !(st.flags & kPercent)) return kRejected;
    // The % uses up no character: it marks where the stem starts and hands the same character to
    // the next state, so the stem can be empty.
    if (st.flags & kPercent) {
      stem_start = position;
      current = st.next;
      continue;
    }
    if (c == st.character) {
      // Set again each time the suffix starts over: %.o on a.b.o gives length 1 at the first dot,
      // falls back at b, then gives 3 at the second dot, so the stem is a.b.
      if (st.flags & kFirstAfterPercent) stem_length = position - stem_start;
      current = st.next;
      return (st.flags & kAccepting) ? kAccepted : kRunning;
    }
    if (st.fallback == kNoState) return kRejected;
    // Already in the state after the %, so the character belongs to the stem.
    if (st.fallback == current) return kRunning;
    current = st.fallback;
  }
}

PatternMatch best_pattern(MakeState& state, PatternMatchers& matchers, std::string_view name) {
  auto& list = matchers.newest_last;
  for (PatternMatcher& m : list) {
    m.status = PatternMatcher::kRunning;
    m.current = 0;
  }
  // One round more than the name has characters feeds the closing 0, which the accepting state
  // waits for.
  for (std::size_t position = 0; position <= name.size(); ++position) {
    const char c = position < name.size() ? name[position] : '\0';
    bool any_running = false;
    for (PatternMatcher& m : list) {
      if (m.status != PatternMatcher::kRunning) continue;
      any_running = true;
      std::uint8_t result = m.step(state, c, position);
      if (result != PatternMatcher::kRunning) {
        m.status = result;
        m.current = 0;
      }
    }
    if (!any_running) break;
  }

  // The list order is most recently compiled first.
  PatternMatcher* winner = nullptr;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->status != PatternMatcher::kAccepted) continue;
    // state_count ranks by length: lib%.o with 9 beats %.o with 6. The strict comparison keeps the
    // first one met among equals.
    if (winner == nullptr || it->state_count > winner->state_count) winner = &*it;
  }

  PatternMatch match;
  if (winner != nullptr) {
    std::string others;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      if (&*it != winner && it->status == PatternMatcher::kAccepted &&
          it->state_count == winner->state_count)
        others += it->pattern->name;
    if (!others.empty())
      report_warning(state, "Ambiguity in %% targets [%S], chose %S", others + winner->pattern->name,
                     winner->pattern->name);
    match.pattern = winner->pattern;
    match.stem.assign(name.substr(winner->stem_start, winner->stem_length));
  }
  for (PatternMatcher& m : list) {
    m.status = PatternMatcher::kRunning;
    m.current = 0;
  }
  return match;
}

}  // namespace mk
