#pragma once
// The temporary files of a run (group recipe files and diversions). Each is
// created exclusively and recorded until the run ends, when it is removed,
// or kept under -v.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mk {

struct TempFile {
  std::string name;
  int fd = -1;
};

class TempFiles {
 public:
  // A new file open for writing, named by the run-time layer's temporary
  // namer with the prefix "mk"; with a suffix the name is cut at its last
  // "." and the suffix appended. nullopt when no file could be created.
  std::optional<TempFile> create(const std::string& suffix);

  // Removes every recorded file, or, when keep is set, leaves them in place
  // and calls on_kept for each. The list is emptied either way.
  void remove_all(bool keep, const std::function<void(const std::string&)>& on_kept);

  // Newest first, as the run records them.
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// A name as one word of a shell command line: as it is when the shell takes
// every character of it literally, else in single quotes (a quote inside
// as '\''), so that a TMPDIR with a blank still names one file.
std::string shell_word(std::string_view name);

}  // namespace mk
