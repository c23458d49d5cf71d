#pragma once
// Reads the linker's map file into symbol records: the public symbols of the
// "Publics by Value" section and the entries of every line-number section.
#include <string_view>

#include "tools/symrestore/line_reader.h"
#include "tools/symrestore/symbol_block.h"

namespace symrestore {

inline constexpr std::string_view kPublicsHeader = "  Address         Publics by Value\n";
inline constexpr std::string_view kLineNumbersHeader = "Line numbers for ";
inline constexpr std::string_view kEntryPointText = "Program entry point at";

struct MapReport {
  // The outcome of the last section read; a map without any section is a
  // format error too.
  bool format_error = true;
  // Format errors reported on the spot: a section header without the empty
  // line after it, a malformed line-number entry.
  int immediate_errors = 0;
  // Set when a record did not fit; reading stopped at that line.
  AddResult refusal = AddResult::kAdded;
  long refusal_line = 0;
};

MapReport read_map(LineReader& lines, SymbolBlock& block);

}  // namespace symrestore
