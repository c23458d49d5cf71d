#include "make/directory_lines.h"

#include "make/command_line.h"

namespace mk {

std::string directory_line(std::string_view program_name, int level, bool entering,
                           std::string_view directory) {
  std::string line(program_name);
  if (level > 0) line += "[" + std::to_string(level) + "]";
  line += entering ? ": Entering directory '" : ": Leaving directory '";
  line += directory;
  line += "'\n";
  return line;
}

int make_level(const std::optional<std::string>& makelevel) {
  // Digits only, read as a job count is.
  return makelevel ? parse_job_count(*makelevel) : 0;
}

}  // namespace mk
