#pragma once
// A program running in a real terminal: a private tmux server (its own
// socket, so tests never meet each other or a user's tmux) with one pane of
// a fixed size, typed into with send-keys and read with capture-pane.
// Every wait is bounded; the server is killed when the object goes.
#include <functional>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace test_support {

class TmuxSession {
 public:
  // Starts `command` (a /bin/sh command line) in a pane of width x height.
  // The pane stays after the program ends, so its last screen can still be
  // read.
  TmuxSession(const std::string& command, int width = 80, int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Empty when the server started, else what tmux said.
  const std::string& error() const { return error_; }

  // Keys by tmux's names ("Enter", "Tab", "BTab", "Escape", "Up", "M-c",
  // "F5") or single characters.
  void send_keys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  void type(const std::string& text);
  // The window (and its one pane) made width x height, as when a user
  // resizes the terminal.
  void resize(int width, int height);

  // The visible screen, one line per row, trailing blanks dropped; with
  // attributes, the colours and attributes as escape sequences too.
  std::string capture(bool with_attributes = false) const;
  // Polls the screen until it contains (or, for wait_gone, no longer
  // contains) the text; false when the time ran out.
  bool wait_for(const std::string& text, double timeout_seconds = 10) const;
  bool wait_gone(const std::string& text, double timeout_seconds = 10) const;
  // Polls until the screen passes the test.
  bool wait_until(const std::function<bool(const std::string& screen)>& done,
                  double timeout_seconds = 10) const;
  // Waits for the program to end and gives its exit status; -1 when it did
  // not end in time.
  int wait_exit(double timeout_seconds = 10) const;

 private:
  std::string tmux(const std::vector<std::string>& arguments) const;
  ScratchDir scratch_;
  std::string socket_;
  std::string status_file_;
  std::string error_;
};

}  // namespace test_support
