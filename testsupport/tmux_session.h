#pragma once
// A program running in a terminal of its own: a detached session of a
// private tmux server (started for the test and killed with everything in
// it afterwards), typed at with send-keys and read with capture-pane.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class TmuxSession {
 public:
  // Runs the command line (through /bin/sh) in a terminal of the given size,
  // with these variables added to (or, with nullopt, taken out of) the
  // environment. Throws when tmux cannot start it.
  explicit TmuxSession(const std::string& command,
                       const std::map<std::string, std::optional<std::string>>& environment = {},
                       int columns = 80, int lines = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The terminal's text now, one line per row.
  std::string screen() const;
  // Waits until the text appears on the screen; false after the time-out.
  bool wait_for(const std::string& text, double timeout_seconds = 10) const;
  // Keys by tmux name ("Enter", "Escape", "C-c", "Tab") or literal words.
  void keys(const std::vector<std::string>& names) const;
  // Types the text literally.
  void type(const std::string& text) const;
  // The command's exit status once it has ended; nullopt after the time-out.
  std::optional<int> wait_for_exit(double timeout_seconds = 10) const;

 private:
  std::vector<std::string> tmux(const std::vector<std::string>& words) const;
  std::string server_;
  std::string status_file_;
};

}  // namespace test_support
