/*
 * Runs one command line and turns the way it ended into a number. The redirection is cut out and
 * its file opened first, then the rest is split into words and the program started with the
 * environment built here. Standard output is swapped only around the start of the child, and the
 * exits after the file is opened have to close its descriptor.
 */
#include "install/command_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "install/termination.h"
#include "runtime/child_process.h"
#include "runtime/file_system.h"

namespace install {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Puts a file in place of the standard output while it lives.
class StandardOutputTo {
 public:
  explicit StandardOutputTo(int fd) {
    // Text still buffered belongs to the old output and must leave before the descriptor changes.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
  }
  ~StandardOutputTo() {
    // Whatever was buffered during the swap goes to the file before the old output returns.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StandardOutputTo(const StandardOutputTo&) = delete;
  StandardOutputTo& operator=(const StandardOutputTo&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::vector<std::string> split_command_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (char c : line) {
    if (!quoted && (is_blank(c) || c == '\n')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    // A quote only toggles the state and is kept: copy "a b" c gives three words, the second still
    // quoted.
    if (c == '"') quoted = !quoted;
    word += c;
    in_word = true;
  }
  if (in_word) words.push_back(word);
  return words;
}

std::vector<std::string> command_environment(const Session& session) {
  std::vector<std::string> env = {"ROOTDIR=" + session.state.root, "TMPDIR=" + session.state.temp};
  env.insert(env.end(), session.drive_environment.begin(), session.drive_environment.end());
  return env;
}

int run_command(Session& session, std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return -1;
  std::string command(line);
  int output = -1;
  if (std::size_t arrow = command.find('>'); arrow != std::string::npos) {
    std::size_t start = arrow + 1;
    while (start < command.size() && (command[start] == ' ' || command[start] == '\t')) ++start;
    std::size_t end = start;
    while (end < command.size() && !is_blank(command[end])) ++end;
    std::string file = command.substr(start, end - start);
    // Only the redirection is removed, so words after the file name remain arguments: "sort >
    // out.txt a.txt" runs sort with a.txt.
    command.erase(arrow, end - arrow);
    output = rt::open_file(file, O_WRONLY | O_CREAT | O_TRUNC, 0660);
    if (output < 0) return -1;
  }
  std::vector<std::string> words = split_command_words(command);
  if (words.size() > kMaxCommandWords) {
    if (output >= 0) rt::close_fd(output);
    fatal_report(session, "too many arguments", words.front());
  }
  // A line holding nothing but a redirection still creates or empties its file before it fails
  // here.
  if (words.empty()) {
    if (output >= 0) rt::close_fd(output);
    return -1;
  }
  std::vector<std::string> env = command_environment(session);
  rt::ChildRunner& runner = rt::child_runner();
  int started;
  if (output >= 0) {
    // The child inherits the file as its standard output; the block's end gives the installer its
    // own back before the status is fetched.
    StandardOutputTo redirect(output);
    started = runner.start_child_on_path(words.front(), words, &env);
    rt::close_fd(output);
  } else {
    started = runner.start_child_on_path(words.front(), words, &env);
  }
  if (started != 0) return -1;
  int status = runner.child_status();
  if (rt::termination_of(status) != rt::kNormalEnd) return -1;
  return rt::exit_code_of(status);
}

}  // namespace install

