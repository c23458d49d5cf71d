// The manual pages render without a warning and man shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "testsupport/test_support.h"

namespace {
namespace fs = std::filesystem;

// The pages the product installs.
// (unshrinkout.1 is installed as a link to unshrink.1.)
const char* const kPages[] = {"make.1",     "chgscan.1",     "unshrink.1",       "symrestore.1",
                              "prodinfo.1", "install.1",     "install.cfg.5",    "install-script.5",
                              "install-list.5", "cmdpanel.1"};

class ManualPage : public ::testing::TestWithParam<const char*> {
 protected:
  fs::path page() const { return fs::path(DOC_DIR) / "man" / GetParam(); }
};

TEST_P(ManualPage, RendersWithoutAWarning) {
  ASSERT_TRUE(fs::exists(page())) << page();
  test_support::RunResult run =
      test_support::run_program({"groff", "-man", "-ww", "-Tutf8", "-z", page().string()});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
}

TEST_P(ManualPage, ManShowsItUnderItsName) {
  test_support::RunOptions options;
  options.environment = std::map<std::string, std::string>{
      {"PATH", "/usr/bin:/bin"}, {"MANPAGER", "cat"}, {"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"HOME", "/tmp"}};
  test_support::RunResult run = test_support::run_program({"man", "-l", page().string()}, options);
  ASSERT_EQ(0, run.status) << run.err;
  // The title line names the page, its section, and the NAME section follows.
  std::string name = fs::path(GetParam()).stem().string();
  std::string section = fs::path(GetParam()).extension().string().substr(1);
  std::string title = name + "(" + section + ")";
  for (char& c : title) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(0u, run.out.find(title)) << run.out.substr(0, 200);
  EXPECT_NE(std::string::npos, run.out.find("NAME\n       " + name)) << run.out.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The option letters a program's usage line names (it prints the line when
// given a letter it does not know).
std::set<char> usage_letters(const std::string& program) {
  test_support::RunResult run = test_support::run_program({(fs::path(BIN_DIR) / program).string(), "-Z"});
  std::string text = run.err + run.out;
  std::size_t usage = text.find("Usage:");
  if (usage == std::string::npos) return {};
  std::string line = text.substr(usage, text.find('\n', usage) - usage);
  std::set<char> letters;
  static const std::regex option("(^|[\\[| ])-([A-Za-z]+)");
  for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
    for (char letter : (*it)[2].str()) letters.insert(letter);
  return letters;
}

// Every option a program accepts has an entry in its page (.B, .BI or .BR
// with the option first), so the reference cannot fall behind the program.
TEST(OptionsOfThePages, EveryLetterOfTheUsageLineHasAnEntry) {
  const struct {
    const char* program;
    const char* page;
  } programs[] = {{"make", "make.1"}, {"chgscan", "chgscan.1"}, {"unshrink", "unshrink.1"}, {"install", "install.1"}};
  for (const auto& p : programs) {
    if (!fs::exists(fs::path(BIN_DIR) / p.program)) continue;  // not built yet
    std::set<char> letters = usage_letters(p.program);
    EXPECT_FALSE(letters.empty()) << p.program << " printed no usage line";
    std::string page = test_support::read_file(fs::path(DOC_DIR) / "man" / p.page);
    for (char letter : letters) {
      std::regex entry(std::string("(^|\\n)\\.B[IR]? \\\\-") + letter + "( |\\n)");
      EXPECT_TRUE(std::regex_search(page, entry)) << p.page << " has no entry for -" << letter;
    }
  }
}

// cmake --install lays the pages out beside the programs, where man finds
// them through PATH, so the product's make page wins over the system's.
TEST(InstalledPages, ManFindsThemBesideTheProductsPrograms) {
  test_support::ScratchDir root("doc-install");
  test_support::RunResult install =
      test_support::run_program({CMAKE_PROGRAM, "--install", BUILD_DIR, "--prefix", root.str()});
  ASSERT_EQ(0, install.status) << install.err;
  test_support::RunOptions options;
  options.environment = std::map<std::string, std::string>{
      {"PATH", root.str() + "/bin:/usr/bin:/bin"}, {"HOME", root.str()}, {"LC_ALL", "C"}};
  for (const char* page : kPages) {
    fs::path name(page);
    std::string section = name.extension().string().substr(1);
    test_support::RunResult where =
        test_support::run_program({"man", "-w", section, name.stem().string()}, options);
    EXPECT_EQ(root.str() + "/share/man/man" + section + "/" + page + "\n", where.out) << where.err;
  }
  EXPECT_EQ("unshrink.1", fs::read_symlink(root.path() / "share/man/man1/unshrinkout.1").string());
}

}  // namespace
