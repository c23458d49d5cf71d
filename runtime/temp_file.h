#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Temporary names: directory "/" prefix(<=4) HHHH "." xyz, where HHHH is the
// low 16 bits of the process id in upper-case hex and xyz a per-process
// counter in base 26 ("aaa", "aab", ...).
class TempNamer {
 public:
  // The directory actually used: the one given when it is a writable,
  // searchable directory, else TMPDIR, else the root-mapped "/tmp", else ".".
  static std::optional<std::string> choose_directory(const char* directory);

  // A name that does not exist yet (the file is not created).
  std::optional<std::string> make_temp_name(const char* directory, std::string_view prefix);

  struct Created {
    std::string name;
    int fd = -1;
  };
  // Creates the file exclusively (O_CREAT|O_EXCL, mode 0600), trying the
  // next name while one exists.
  std::optional<Created> create_temp_file(const char* directory, std::string_view prefix);

  // The name for a given counter value, for tests.
  static std::string format_name(std::string_view directory, std::string_view prefix,
                                 unsigned process_tag, unsigned counter);

 private:
  unsigned counter_ = 0;
};

// The process-wide namer.
TempNamer& temp_namer();

}  // namespace rt
