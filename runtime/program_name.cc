/*
 * Reduces an invocation name to a short one and keeps it in a function-local static, which exists
 * from its first use, even during static initialisation.
 */
#include "program_name.h"

#include <cctype>

namespace rt {
namespace {
std::string& name_storage() {
  static std::string name;
  return name;
}
}  // namespace

const std::string& program_name() { return name_storage(); }

std::string derive_program_name(std::string_view invocation_name) {
  auto slash = invocation_name.find_last_of("/\\:");
  if (slash != std::string_view::npos) invocation_name.remove_prefix(slash + 1);
  auto dot = invocation_name.rfind('.');
  // A leading dot starts no extension: ".make" stays whole, while "C:\Bin\Make.EXE" ends as
  // "make".
  if (dot != std::string_view::npos && dot != 0) invocation_name = invocation_name.substr(0, dot);
  std::string name(invocation_name);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void set_program_name(std::string_view invocation_name) {
  name_storage() = derive_program_name(invocation_name);
}

}  // namespace rt
