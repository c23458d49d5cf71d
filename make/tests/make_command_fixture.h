#pragma once
// Runs the built make in a fresh directory with a controlled environment
// and captures its standard output, standard error and exit status.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace mk::testing {

struct MakeRun {
  int status = -1;
  std::string out;
  std::string err;
};

using test_support::shell_quote;
inline std::string read_text(const std::filesystem::path& path) { return test_support::read_file(path); }

class MakeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small start-up file of the test's own; tests replace it as needed.
    write("startup.mk", "");
    env["MAKESTARTUP"] = (dir / "startup.mk").string();
    env["PATH"] = "/usr/bin:/bin";
    env["DOSVERSION"] = "5.0";
  }

  void write(const std::string& name, const std::string& text) { test_support::write_file(dir / name, text); }
  // Dates a file in the test directory to the nanosecond.
  void set_file_time(const std::string& name, long seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0) << name;
  }

  // The source tree, for files the product ships.
  static std::filesystem::path source_root() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  }
  void use_shipped_startup() { env["MAKESTARTUP"] = (source_root() / "etc" / "startup.mk").string(); }

  // Runs make with the words in the test directory; stdin_text (when not
  // empty) is its standard input, otherwise /dev/null.
  MakeRun run(const std::vector<std::string>& words, const std::string& stdin_text = "") {
    std::vector<std::string> argv = {MAKE_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    test_support::RunOptions options;
    options.directory = dir;
    options.environment = env;
    options.input = stdin_text;
    test_support::RunResult ran = test_support::run_program(argv, options);
    MakeRun result;
    result.status = ran.status;
    result.out = replace_dir(ran.out);
    result.err = replace_dir(ran.err);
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

  test_support::ScratchDir scratch{"mkcmd"};
  std::filesystem::path dir = scratch.path();
  std::map<std::string, std::string> env;
};

}  // namespace mk::testing
