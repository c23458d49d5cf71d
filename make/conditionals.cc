/*
 * Tracks which makefile lines are read while .IF blocks nest. Each open level has one entry in the
 * skip array, and level 0 stands for the text outside all blocks. A directive changes the entry of
 * the innermost level, consulting the one around it, so a block inside discarded text stays
 * discarded whatever its conditions say.
 */
#include "make/conditionals.h"

#include "make/diagnostics.h"
#include "make/expander.h"
#include "make/make_state.h"
#include "make/text_routines.h"

namespace mk {

namespace {

constexpr std::uint8_t kActive = 0;
constexpr std::uint8_t kSkipUntaken = 1;  // a later branch may still be read
constexpr std::uint8_t kSkipTaken = 2;    // a branch was read already

// Keeps references from marking macros used, however the evaluation ends.
struct ConditionalScope {
  // The old value is kept rather than assumed false, so a scope inside another does not clear the
  // flag early.
  explicit ConditionalScope(MakeState& s) : state(s), saved(s.evaluating_conditional) {
    state.evaluating_conditional = true;
  }
  ~ConditionalScope() { state.evaluating_conditional = saved; }
  MakeState& state;
  bool saved;
};

}  // namespace

int cond_keyword(std::string_view token) {
  if (token == ".IF") return kCondIf;
  if (token == ".ELSE") return kCondElse;
  if (token == ".ELSIF") return kCondElsif;
  if (token == ".END") return kCondEnd;
  return kNotConditional;
}

bool cond_evaluate(MakeState& state, std::string_view text) {
  std::string expanded;
  {
    ConditionalScope scope(state);
    expanded = text_expand(state, text);
  }
  std::string_view view = expanded;
  view.remove_prefix(skip_blanks(view));
  if (view.empty()) return false;
  // "==" is looked for first, so "a != b == c" is split at "==" and compares "a != b" with "c".
  std::size_t op = view.find("==");
  bool negate = false;
  if (op == std::string_view::npos) {
    op = view.find("!=");
    negate = true;
  }
  // Without an operator, any text left after expansion counts as true, even "0".
  if (op == std::string_view::npos) return true;
  std::string_view left = trim_blanks(view.substr(0, op));
  std::string_view right = trim_blanks(view.substr(op + 2));
  bool equal = (left.empty() || right.empty()) ? (left.empty() && right.empty()) : left == right;
  return negate ? !equal : equal;
}

int cond_directive(MakeState& state, int kind, std::string_view rest) {
  ConditionalState& c = state.conditionals;
  switch (kind) {
    case kCondIf: {
      if (c.depth + 1 > kMaxIfDepth) report_fatal(state, ".IF .ELSE ... .END nesting too deep");
      bool condition = cond_evaluate(state, rest);
      ++c.depth;
      // A true condition inherits the outer state: active within active text, still skipping
      // within skipped text.
      c.skip[c.depth] = condition ? c.skip[c.depth - 1] : kSkipUntaken;
      break;
    }
    case kCondElsif:
      if (c.depth == 0) report_fatal(state, ".ELSE without .IF");
      // Inside skipped text both outcomes are non-zero, so the branch cannot become active.
      if (c.skip[c.depth - 1] != kActive) {
        bool condition = cond_evaluate(state, rest);
        c.skip[c.depth] = condition ? c.skip[c.depth - 1] : kSkipUntaken;
      } else if (c.skip[c.depth] == kActive) {
        // The branch just read ends here; kSkipTaken then holds through later .ELSIF and .ELSE
        // lines, whose conditions are not even expanded.
        c.skip[c.depth] = kSkipTaken;
      } else if (c.skip[c.depth] == kSkipUntaken) {
        c.skip[c.depth] = cond_evaluate(state, rest) ? kActive : kSkipUntaken;
      }
      break;
    case kCondElse:
      if (c.depth == 0) report_fatal(state, ".ELSE without .IF");
      if (c.skip[c.depth - 1] == kActive) {
        if (c.skip[c.depth] == kActive) {
          c.skip[c.depth] = kSkipTaken;
        } else if (c.skip[c.depth] == kSkipUntaken) {
          c.skip[c.depth] = kActive;
        }
      }
      break;
    case kCondEnd:
      if (c.depth == 0) report_fatal(state, "Unmatched .END");
      --c.depth;
      break;
    default:
      break;
  }
  // After .END this is the state of the enclosing level, which takes effect again.
  return c.skip[c.depth];
}

bool cond_open(const MakeState& state) { return state.conditionals.depth > 0; }

}  // namespace mk
