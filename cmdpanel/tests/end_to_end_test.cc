// cmdpanel as a user meets it, in a private X server: the dialog is opened,
// options are chosen with the keyboard and "Launch!" is pressed; xterm runs
// ksh on the wait script, which runs the product's make on a small project.
// With CMDPANEL_SCREENSHOTS set to a folder, the screens are kept there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testsupport/test_support.h"
#include "x_session.h"

namespace cmdpanel {
namespace {

using namespace std::chrono_literals;
using test_support::ScratchDir;

const char* const kMakefile =
    "out.txt : in.txt\n"
    "\techo $(MSG) > out.tmp\n"
    "\tcat in.txt >> out.tmp\n"
    "\tmv out.tmp out.txt\n";

class EndToEnd : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xterm", "ksh", "xdotool"}) {
      ASSERT_TRUE(test_support::have_tool(tool)) << tool << " is not installed: run scripts/install-deps";
    }
    // A product root with the make of this build and the start-up file.
    std::filesystem::create_directories(dir_ / "root/bin");
    std::filesystem::create_directories(dir_ / "root/tmp");
    std::filesystem::create_symlink(MAKE_PATH, dir_ / "root/bin/make");
    dir_.write("root/etc/startup.mk", test_support::read_file(STARTUP_MK));
    dir_.write("work/makefile", kMakefile);
    dir_.write("work/in.txt", "built by make\n");
    std::filesystem::create_directories(dir_ / "tmp");
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    dir_.write("config/cmdpanel.ini", std::string("[cmdpanel]\nPipeToMore=") + (GetParam() ? "1" : "0") + "\n");

    server_ = std::make_unique<XServer>(dir_ / "xvfb.log");
    ASSERT_FALSE(server_->display().empty()) << test_support::read_file(dir_ / "xvfb.log");
    env_ = own_environment();
    env_["DISPLAY"] = server_->display();
    env_["SHELL"] = "/bin/ksh";
    env_["ROOTDIR"] = dir_ / "root";
    env_["TMPDIR"] = dir_ / "tmp";
    env_["HOME"] = dir_.str();
    env_["XDG_CONFIG_HOME"] = dir_ / "config";
    env_["XDG_RUNTIME_DIR"] = dir_ / "run";
    env_["QT_QPA_PLATFORM"] = "xcb";
    env_.erase("MAKEFLAGS");
    env_.erase("MAKESTARTUP");
  }

  test_support::RunResult x(const std::vector<std::string>& argv, int timeout = 10) {
    return test_support::run_program(argv, {{}, env_, "", timeout});
  }
  // The first mapped window whose name or class matches, or "".
  std::string window(const std::string& how, const std::string& pattern) {
    auto r = x({"xdotool", "search", "--onlyvisible", how, pattern});
    return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : "";
  }
  void keys(const std::string& window_id, std::initializer_list<std::vector<std::string>> steps) {
    ASSERT_EQ(x({"xdotool", "windowfocus", window_id}).status, 0);
    std::this_thread::sleep_for(300ms);
    for (const auto& step : steps) {
      std::vector<std::string> argv{"xdotool"};
      argv.insert(argv.end(), step.begin(), step.end());
      ASSERT_EQ(x(argv).status, 0) << step[0];
      std::this_thread::sleep_for(100ms);
    }
  }
  void screenshot(const std::string& name) {
    const char* keep = std::getenv("CMDPANEL_SCREENSHOTS");
    std::string file = (keep ? std::filesystem::path(keep) : dir_.path()) / (name + ".png");
    auto shot = x({SCREENSHOT_PATH, file});
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
  }

  ScratchDir dir_{"cmdpanel-x"};
  std::unique_ptr<XServer> server_;
  std::map<std::string, std::string> env_;
};

TEST_P(EndToEnd, KeyboardChoicesRunMakeInAnXtermThatWaitsForEnter) {
  const bool pipe_to_more = GetParam();
  BackgroundProgram panel({CMDPANEL_PATH}, env_, dir_ / "work", dir_ / "cmdpanel.log");
  ASSERT_TRUE(panel.started());
  std::string dialog;
  ASSERT_TRUE(wait_until([&] { return !(dialog = window("--name", "^VLM Make$")).empty(); }, 15s))
      << test_support::read_file(dir_ / "cmdpanel.log");
  std::this_thread::sleep_for(500ms);

  // Large model (Alt+L), the target, and a macro defined after the makefile.
  keys(dialog, {{"key", "alt+l"},
                {"key", "alt+t"},
                {"type", "out.txt"},
                {"key", "alt+a"},
                {"type", "MSG=hello from cmdpanel"},
                {"key", "alt+t"}});
  screenshot(std::string("dialog") + (pipe_to_more ? "-more" : ""));
  keys(dialog, {{"key", "Return"}});

  std::string out = dir_ / "work/out.txt";
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(out); }, 20s))
      << test_support::read_file(dir_ / "cmdpanel.log");
  EXPECT_EQ(test_support::read_file(out), "hello from cmdpanel\nbuilt by make\n");
  std::string script = test_support::read_file(dir_ / "tmp/cpn1.ksh");
  EXPECT_EQ(script.rfind("$ROOTDIR/bin/make  -S  'MSG=hello from cmdpanel' out.txt 2>&1 ", 0), 0u) << script;

  // The terminal stays open: at the read prompt, or at more's prompt.
  std::string terminal;
  ASSERT_TRUE(wait_until([&] { return !(terminal = window("--class", "xterm")).empty(); }, 10s));
  std::this_thread::sleep_for(700ms);
  ASSERT_FALSE(window("--class", "xterm").empty()) << "the window closed without waiting";
  EXPECT_EQ(x({"xdotool", "getwindowname", terminal}).out, "VLM Make\n");
  screenshot(std::string("terminal") + (pipe_to_more ? "-more" : ""));
  keys(terminal, {{"key", "Return"}});
  EXPECT_TRUE(wait_until([&] { return window("--class", "xterm").empty(); }, 10s)) << "Enter did not close it";

  // The dialog is still there; Escape closes it and ends the program.
  EXPECT_FALSE(window("--name", "^VLM Make$").empty());
  keys(dialog, {{"key", "Escape"}});
  EXPECT_EQ(panel.wait(10s), 0) << test_support::read_file(dir_ / "cmdpanel.log");
}

INSTANTIATE_TEST_SUITE_P(WaitModes, EndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PipedThroughMore" : "ReadAfterMake"; });

}  // namespace
}  // namespace cmdpanel
