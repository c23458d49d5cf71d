/*
 * Builds a fresh MakeState for each input, with fixed startup facts and string streams for its
 * output, then takes the bytes after the first one line at a time. Each line is offered to
 * cond_keyword, then macro_line, and only what both decline reaches text_expand. The state is
 * shared by the whole loop, so definitions on earlier lines affect later ones.
 */
#include "make/fuzz/expander_entry.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "make/conditionals.h"
#include "make/expander.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/predefined_macros.h"

namespace mk {

int fuzz_expander_one(const std::uint8_t* data, std::size_t size) {
  // An empty input has no mode byte, so it must leave before data[0] is read.
  if (size == 0 || size > 8192) return 0;
  std::ostringstream out, err;
  MakeState state(std::vector<std::string>{"HOME=/home/user", "PATH=/bin"});
  state.out = &out;
  state.err = &err;
  StartupFacts facts;
  facts.current_directory = "/fuzz";
  facts.default_shell = "/bin/sh";
  facts.startup_file = "/etc/startup.mk";
  init_special_macros(state, facts);
  std::uint8_t modes = data[0];
  state.brace_expand = modes & 1;
  state.keep_going = modes & 2;
  state.verbose = modes & 4;
  state.posix = modes & 8;
  state.expansion_limit = kFuzzExpansionLimit;
  state.reader.no_files = true;  // $(shell ...) must not run what the fuzzer writes

  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    std::size_t start = 0;
    // With <=, an empty remainder still counts as a line: "a\n" gives "a", then "" at start 2, and
    // start 3 ends the loop.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string line(text.substr(start, end - start));
      start = end + 1;
      std::string_view view = line;
      std::size_t blank = view.find_first_of(" \t");
      int kind = cond_keyword(view.substr(0, blank));
      if (kind) {
        // The argument keeps its leading blank; a keyword with no blank after it passes "".
        cond_directive(state, kind, blank == std::string_view::npos ? "" : view.substr(blank));
      } else if (!macro_line(state, line)) {
        std::size_t stop = 0;
        std::string result = text_expand(state, line, (modes & 16) ? &stop : nullptr);
        if (result.size() > state.expansion_limit) __builtin_trap();  // the bound must hold
      }
    }
  } catch (const MakeExit&) {
    // A fatal error ended this make; that is a proper outcome.
  }
  return 0;
}

}  // namespace mk
