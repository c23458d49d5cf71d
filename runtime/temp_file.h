#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class RootMap;

// Temporary names: directory "/" prefix(<=4) HHHH "." xyz, where HHHH is the
// low 16 bits of the process id in upper-case hex and xyz a per-process
// counter in base 26 ("aaa", "aab", ...). Backslashes of the directory are
// written as "/".
class TempNamer {
 public:
  static constexpr std::size_t kPrefixLength = 4;
  // Names one counter cycle can make; a search gives up after that many.
  static constexpr unsigned kNameCount = 26 * 26 * 26;

  // The directory actually used: the one given when it is a writable,
  // searchable directory, else TMPDIR, else the root-mapped "/tmp", else ".".
  static std::optional<std::string> choose_directory(const char* directory);
  static std::optional<std::string> choose_directory(const char* directory, RootMap& roots);

  // A name that does not exist yet (the file is not created). nullopt with
  // errno set when no directory is usable or every name is taken.
  std::optional<std::string> make_temp_name(const char* directory, std::string_view prefix);

  struct Created {
    std::string name;
    int fd = -1;  // open for reading and writing, close-on-exec
  };
  // Creates the file exclusively (O_CREAT|O_EXCL, mode 0600), trying the
  // next name while one exists; nullopt with errno set on failure.
  std::optional<Created> create_temp_file(const char* directory, std::string_view prefix);

  // The name for a given counter value, for tests.
  static std::string format_name(std::string_view directory, std::string_view prefix,
                                 unsigned process_tag, unsigned counter);

  // The four hex digits of this process.
  static unsigned process_tag();

  // A namer that maps "/tmp" through the given roots instead of the
  // process-wide map.
  TempNamer() = default;
  explicit TempNamer(RootMap& roots) : roots_(&roots) {}

 private:
  RootMap& roots() const;
  RootMap* roots_ = nullptr;
  unsigned counter_ = 0;
};

// The process-wide namer.
TempNamer& temp_namer();

}  // namespace rt
