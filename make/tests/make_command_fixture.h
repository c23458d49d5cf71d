#pragma once
// Runs the built make in a fresh directory with a controlled environment
// and captures its standard output, standard error and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace mk::testing {

struct MakeRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MakeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("mkcmd-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A small start-up file of the test's own; tests replace it as needed.
    write("startup.mk", "");
    env["MAKESTARTUP"] = (dir / "startup.mk").string();
    env["PATH"] = "/usr/bin:/bin";
    env["DOSVERSION"] = "5.0";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void write(const std::string& name, const std::string& text) {
    std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Runs make with the words in the test directory; stdin_text (when not
  // empty) is its standard input, otherwise /dev/null.
  MakeRun run(const std::vector<std::string>& words, const std::string& stdin_text = "") {
    std::string command = "cd " + shell_quote(dir.string()) + " && exec env -i";
    for (const auto& [name, value] : env) command += " " + shell_quote(name + "=" + value);
    command += " " + shell_quote(MAKE_PATH);
    for (const std::string& word : words) command += " " + shell_quote(word);
    std::filesystem::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    if (!stdin_text.empty()) std::ofstream(in, std::ios::binary) << stdin_text;
    command += " <" + shell_quote(stdin_text.empty() ? "/dev/null" : in.string());
    command += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string());
    int raw = std::system(command.c_str());
    MakeRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = replace_dir(read_text(out));
    result.err = replace_dir(read_text(err));
    return result;
  }

  // The test directory's name in output is shown as "<dir>".
  std::string replace_dir(std::string text) const {
    const std::string name = dir.string();
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), "<dir>");
    return text;
  }

  // The part of a -p dump from "# Dump of targets:" on.
  static std::string targets_part(const std::string& out) {
    std::size_t at = out.find("# Dump of targets:");
    return at == std::string::npos ? std::string() : out.substr(at);
  }
  // The macro lines of a -p dump for the names, in the order of the names.
  static std::string macro_lines(const std::string& out, const std::vector<std::string>& names) {
    std::string section = out.substr(0, out.find("#---"));
    std::string lines;
    for (const std::string& name : names) {
      std::size_t at = section.rfind("\n" + name + " ");
      if (at == std::string::npos) continue;
      std::size_t end = section.find('\n', at + 1);
      lines += section.substr(at + 1, end - at);
    }
    return lines;
  }

  std::filesystem::path dir;
  std::map<std::string, std::string> env;
};

}  // namespace mk::testing
