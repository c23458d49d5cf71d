#include "example_runner.h"

#include <unistd.h>

#include <map>

namespace doc_examples {
namespace fs = std::filesystem;

namespace {

const char* const kPrograms[] = {"make",    "chgscan",  "unshrink", "unshrinkout",
                                 "symrestore", "prodinfo", "install",  "cmdpanel"};

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop. An empty search text would match everywhere without end, hence the early return.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Trailing blanks cannot be seen on a page, so they take no part in the comparison.
std::string without_trailing_blanks(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    line.erase(line.find_last_not_of(" \t") + 1);
    out += line;
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

std::string q(const fs::path& path) { return test_support::shell_quote(path.string()); }

}  // namespace

ProductRoot::ProductRoot(const fs::path& bin_dir, const fs::path& startup) {
  fs::create_directories(path() / "bin");
  fs::create_directories(path() / "tmp");
  for (const char* program : kPrograms) {
    fs::path built = bin_dir / program;
    // A program that is not built gets no link, which is how has_program() later tells. The link
    // stores the path as given, so a relative bin_dir would be resolved from the root's bin/.
    if (fs::exists(built)) fs::create_symlink(built, path() / "bin" / program);
  }
  test_support::write_file(path() / "etc" / "startup.mk", test_support::read_file(startup));
}

bool ProductRoot::has_program(const std::string& name) const { return fs::exists(path() / "bin" / name); }

std::optional<std::string> ProductRoot::missing(const std::vector<std::string>& needs) const {
  for (const std::string& need : needs) {
    if (need == "jobs") {
      // make without -j rejects the letter as a usage error (status 2).
      test_support::RunResult probe =
          test_support::run_program({(path() / "bin" / "make").string(), "-j", "2", "-r", "-f", "/dev/null"});
      if (probe.status == 2) return "make -j is not built yet";
    } else if (need == "install" || need == "cmdpanel") {
      // The system may have an install command of its own, so these two are looked up in the
      // product's bin/ and not among the tools.
      if (!has_program(need)) return need + " is not built yet";
    } else if (!test_support::have_tool(need)) {
      return need + " is not installed";
    }
  }
  return std::nullopt;
}

std::vector<CommandResult> run_example(const Example& example, const ProductRoot& root) {
  test_support::ScratchDir scratch("doc-example");
  fs::path work = scratch.path() / "work", files = scratch.path() / "files", out = scratch.path() / "out";
  fs::create_directories(work);
  fs::create_directories(files);
  fs::create_directories(out);

  // One shell runs the whole example, so that a transcript's "cd" and "echo $?"
  // work as they would at a terminal; each command's output goes to a file of its own.
  std::string script = "cd " + q(work) + " || exit 99\n";
  std::vector<CommandResult> results;
  int file_number = 0;
  for (const Step& step : example.steps) {
    if (step.kind == Step::kFile) {
      fs::path copy = files / std::to_string(file_number++);
      test_support::write_file(copy, step.file.text);
      fs::path target = step.file.path;
      if (target.has_parent_path()) script += "mkdir -p " + q(target.parent_path()) + "\n";
      script += "cp " + q(copy) + " " + q(target) + "\n";
    } else if (step.kind == Step::kSetup) {
      script += "{ " + step.setup + "\n} >/dev/null 2>&1\n";
    } else {
      for (const Command& command : step.commands) {
        fs::path output = out / std::to_string(results.size());
        // A person types between commands; without a pause a "touch" right
        // after make's own could land in the same tick of the kernel's file
        // clock and leave the two times equal.
        if (!results.empty()) script += "sleep 0.02\n";
        script += "(exit $status); { " + command.line + "\n} >" + q(output) + " 2>&1; status=$?\n";
        results.push_back({command.line, command.expected, output.string()});
      }
    }
  }
  std::map<std::string, std::string> environment = {
      {"PATH", (root.path() / "bin").string() + ":/usr/bin:/bin"},
      {"ROOTDIR", root.path().string()},
      {"HOME", scratch.str()},
      {"LC_ALL", "C"},
      {"TZ", "UTC"},
      {"DOSVERSION", "5.0"},
  };
  test_support::RunOptions options;
  options.environment = environment;
  options.timeout_seconds = 60;
  test_support::RunResult run = test_support::run_program({"/bin/sh", "-c", "status=0\n" + script}, options);
  if (run.timed_out) throw std::runtime_error(example.name + ": timed out");

  for (CommandResult& result : results) {
    std::string text = test_support::read_file(result.actual);
    replace_all(text, work.string(), kShownProject);
    replace_all(text, root.path().string(), kShownRoot);
    result.actual = without_trailing_blanks(text);
    result.expected = without_trailing_blanks(result.expected);
  }
  return results;
}

}  // namespace doc_examples
