#pragma once
// chgscan [-n] [-c[n]] [-C n] infile1 infile2
#include <cstdint>
#include <string>
#include <variant>

namespace chgscan {

constexpr const char* kUsage = "Usage: chgscan [-n] [-c[n]] [-C n] infile1 infile2\n";
// Context widths are kept below this, so that twice a width plus any
// offset still fits in 64 bits; no file comes near it.
constexpr std::int64_t kMaxContext = std::int64_t{1} << 60;

struct Options {
  bool edit_script = false;
  std::int64_t context = 0;
  std::string first;
  std::string second;
};

// A usage error: the message line (with the program name), to be followed
// by the usage line.
struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> parse_command_line(int argc, char* const* argv);

}  // namespace chgscan
