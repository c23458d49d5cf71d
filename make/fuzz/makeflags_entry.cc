/*
 * Checks a round trip: scan_makeflags parses the input, makeflags_for_children writes the result
 * out, and a second scan must agree with the first.
 */
#include "make/fuzz/makeflags_entry.h"

#include <cstdlib>
#include <string_view>

#include "make/makeflags.h"

namespace mk {

int fuzz_makeflags_one(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CommandLine line;
  scan_makeflags(text, line);
  // The search starts at index 1, so the first character of option_letters is not checked.
  if (line.option_letters.find_first_not_of("eEiknqrsStuwx", 1) != std::string::npos) return 0;
  CommandLine back;
  scan_makeflags(makeflags_for_children(line, {}), back);
  if (back.option_letters != line.option_letters || back.macros != line.macros ||
      back.no_print_directory != line.no_print_directory || back.makeflags_from_gnu)
    std::abort();
  return 0;
}

}  // namespace mk
