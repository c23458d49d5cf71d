/*
 * Starts a program as a child process, waits for it and returns its exit status and output. Both
 * output streams go to files in a ScratchDir that run_tool creates for the call, and read_file
 * loads them once the child has ended. The remaining functions prepare inputs: files in a scratch
 * directory and seeded random contents.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace chgscan_test {

std::string read_file(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult run_tool(const std::vector<std::string>& args, const std::filesystem::path& directory,
                   const std::string& shell_prefix) {
  ScratchDir capture;
  std::string out_name = (capture.path() / "out").string();
  std::string err_name = (capture.path() / "err").string();

  std::vector<std::string> words = args;
  // The program becomes $0 and its arguments "$@", so they need no quoting. Because of exec, the
  // status collected below is the program's own.
  if (!shell_prefix.empty()) {
    // sh -c 'prefix; exec "$0" "$@"' program args...
    words.insert(words.begin(), {"/bin/sh", "-c", shell_prefix + "; exec \"$0\" \"$@\""});
  }
  // argv points into the strings of `words`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string dir = directory.string();
  // File actions run in order, so the output files are opened before the directory changes.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + words[0]);
  int status = 0;
  // A signal can interrupt waitpid, in which case the wait is repeated.
  while (waitpid(pid, &status, 0) < 0) {
  }
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out_name);
  result.err = read_file(err_name);
  return result;
}

ScratchDir::ScratchDir() {
  // The process id separates concurrent test programs, and the counter separates directories
  // within one process.
  static unsigned counter = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("chgscan-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
  auto full = path_ / name;
  // The temporary stream closes at the end of this statement, so the file is complete when its
  // name is returned.
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

std::string random_bytes(std::size_t count, unsigned seed, bool printable) {
  std::mt19937 generator(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) {
    unsigned value = generator();
    b = static_cast<char>(printable ? 'A' + value % 52 + (value % 52 >= 26 ? 6 : 0) : value & 0xFF);
  }
  return bytes;
}

std::string with_random_edits(const std::string& base, unsigned seed, int edits, int longest) {
  std::mt19937 generator(seed);
  std::string text = base;
  for (int e = 0; e < edits; ++e) {
    std::size_t length = 1 + generator() % static_cast<unsigned>(longest);
    // An empty text would otherwise mean a division by zero.
    std::size_t at = text.empty() ? 0 : generator() % text.size();
    switch (generator() % 3) {
      case 0:
        // The XOR value is 1 to 255, so a substituted byte differs from the old one.
        for (std::size_t j = at; j < std::min(text.size(), at + length); ++j)
          text[j] = static_cast<char>(text[j] ^ (1 + generator() % 255));
        break;
      case 1:
        text.insert(at, random_bytes(length, generator()));
        break;
      default:
        text.erase(at, length);
        break;
    }
  }
  return text;
}

}  // namespace chgscan_test
