#pragma once
// Runs the examples of the documentation the way a reader would: in a fresh
// directory, with a product root laid out as `cmake --install` lays it out
// (bin/ with the programs, etc/startup.mk, tmp/) and named by ROOTDIR, and
// the product's bin/ first on PATH, so that "make" in a transcript is this
// make.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doc_examples.h"
#include "testsupport/test_support.h"

namespace doc_examples {

// Paths in the output are shown as a reader would see them on their machine:
// the product root as this text, the example's directory as the other.
inline constexpr const char* kShownRoot = "/opt/maketools";
inline constexpr const char* kShownProject = "/home/user/project";

class ProductRoot {
 public:
  // bin_dir holds the built programs; startup is the start-up file to install.
  ProductRoot(const std::filesystem::path& bin_dir, const std::filesystem::path& startup);
  const std::filesystem::path& path() const { return dir_.path(); }
  bool has_program(const std::string& name) const;
  // Why the example cannot run here yet, or nullopt when it can.
  std::optional<std::string> missing(const std::vector<std::string>& needs) const;

 private:
  test_support::ScratchDir dir_{"doc-root"};
};

struct CommandResult {
  std::string line;
  std::string expected;
  std::string actual;
};

// Runs every step in order; the results of the transcripts' commands.
std::vector<CommandResult> run_example(const Example& example, const ProductRoot& root);

}  // namespace doc_examples
