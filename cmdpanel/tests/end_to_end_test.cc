// cmdpanel as a user meets it, in a private X server: the product root made
// by `cmake --install` (a test fixture lays it out once), its cmdpanel
// opened, options chosen with the keyboard and "Launch!" pressed; xterm runs
// ksh on the wait script, which runs the product's make on a small project.
// With CMDPANEL_SCREENSHOTS set to a folder, the screens are kept there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testsupport/test_support.h"
#include "x_session.h"

namespace cmdpanel {
namespace {

using namespace std::chrono_literals;
using test_support::ScratchDir;
namespace fs = std::filesystem;

// The recipe runs the system's install, which the product's own install
// must not hide, and prints a few pages for the pager.
const char* const kMakefile =
    "out.txt : in.txt\n"
    "\tinstall -d built/sub\n"
    "\techo $(MSG) > out.tmp\n"
    "\tcat in.txt >> out.tmp\n"
    "\tseq 1 80\n"
    "\tmv out.tmp out.txt\n";

const fs::path kRoot = PRODUCT_ROOT;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xterm", "ksh", "xdotool"}) {
      ASSERT_TRUE(test_support::have_tool(tool)) << tool << " is not installed: run scripts/install-deps";
    }
    ASSERT_TRUE(fs::exists(kRoot / "bin/cmdpanel")) << kRoot << " is laid out by the test cmdpanel_x_product";
    dir_.write("work/makefile", kMakefile);
    dir_.write("work/in.txt", "built by make\n");
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    fs::create_directories(dir_ / "config");

    server_ = std::make_unique<XServer>(dir_ / "xvfb.log");
    ASSERT_FALSE(server_->display().empty()) << test_support::read_file(dir_ / "xvfb.log");
    env_ = own_environment();
    env_["DISPLAY"] = server_->display();
    env_["SHELL"] = "/bin/ksh";
    env_["ROOTDIR"] = kRoot;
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
  // The mapped windows whose name or class matches.
  std::vector<std::string> windows(const std::string& how, const std::string& pattern) {
    std::vector<std::string> ids;
    std::istringstream out(x({"xdotool", "search", "--onlyvisible", how, pattern}).out);
    for (std::string id; std::getline(out, id);) ids.push_back(id);
    return ids;
  }
  std::string window(const std::string& how, const std::string& pattern) {
    auto ids = windows(how, pattern);
    return ids.empty() ? "" : ids.front();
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
    std::string file = (keep ? fs::path(keep) : dir_.path()) / (name + ".png");
    auto shot = x({SCREENSHOT_PATH, file});
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_GT(fs::file_size(file), 1000u) << file;
  }
  // The windows titled like the dialog that are neither the dialog nor a
  // terminal (which gets the same title): its message boxes.
  std::vector<std::string> boxes(const std::string& dialog) {
    std::vector<std::string> found, terminals = windows("--class", "xterm");
    for (const std::string& id : windows("--name", "^VLM Make$"))
      if (id != dialog && std::find(terminals.begin(), terminals.end(), id) == terminals.end()) found.push_back(id);
    return found;
  }
  std::string log() { return test_support::read_file(dir_ / "cmdpanel.log"); }

  // Starts the product's cmdpanel in work/ and gives its dialog's window.
  std::string open_dialog() {
    panel_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{kRoot / "bin/cmdpanel"}, env_,
                                                 dir_ / "work", dir_ / "cmdpanel.log");
    EXPECT_TRUE(panel_->started());
    std::string dialog;
    EXPECT_TRUE(wait_until([&] { return !(dialog = window("--name", "^VLM Make$")).empty(); }, 15s)) << log();
    std::this_thread::sleep_for(500ms);
    return dialog;
  }
  // The terminal window, once it is there.
  std::string terminal() {
    std::string id;
    EXPECT_TRUE(wait_until([&] { return !(id = window("--class", "xterm")).empty(); }, 10s));
    return id;
  }
  bool terminal_closes() {
    return wait_until([&] { return window("--class", "xterm").empty(); }, 10s);
  }
  // Escape closes the dialog, which ends the program.
  void close_dialog(const std::string& dialog) {
    keys(dialog, {{"key", "Escape"}});
    EXPECT_EQ(panel_->wait(10s), 0) << log();
  }
  std::string script() { return test_support::read_file(dir_ / "tmp/cpn1.ksh"); }
  // The example project, copied to work/.
  void example_project() {
    fs::remove_all(dir_ / "work");
    fs::copy(EXAMPLE_DIR, dir_ / "work", fs::copy_options::recursive);
  }
  // The example's program, built by the launch, greets the world (once the
  // linker has finished writing it).
  void example_built() {
    std::string hello = dir_ / "work/hello";
    test_support::RunResult run;
    EXPECT_TRUE(wait_until(
        [&] {
          if (!fs::exists(hello)) return false;
          run = test_support::run_program({hello}, {{}, {}, "", 10});
          return run.status == 0;
        },
        30s))
        << log() << run.err;
    EXPECT_NE(run.out.find("world"), std::string::npos) << run.out;
  }

  ScratchDir dir_{"cmdpanel-x"};
  std::unique_ptr<XServer> server_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<BackgroundProgram> panel_;
};

class WaitModes : public EndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitModes, KeyboardChoicesRunMakeInAnXtermThatWaitsForItsKeys) {
  const bool pipe_to_more = GetParam();
  dir_.write("config/cmdpanel.ini", std::string("[cmdpanel]\nPipeToMore=") + (pipe_to_more ? "1" : "0") + "\n");
  std::string dialog = open_dialog();
  ASSERT_FALSE(dialog.empty());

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
  ASSERT_TRUE(wait_until([&] { return fs::exists(out); }, 20s)) << log();
  EXPECT_EQ(test_support::read_file(out), "hello from cmdpanel\nbuilt by make\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "work/built/sub"));
  EXPECT_EQ(script().rfind("$ROOTDIR/bin/make  -S  'MSG=hello from cmdpanel' out.txt 2>&1 ", 0), 0u) << script();

  // The terminal stays open: at the read prompt, or at more's prompt.
  std::string term = terminal();
  ASSERT_FALSE(term.empty());
  std::this_thread::sleep_for(700ms);
  ASSERT_FALSE(window("--class", "xterm").empty()) << "the window closed without waiting";
  EXPECT_EQ(x({"xdotool", "getwindowname", term}).out, "VLM Make\n");
  screenshot(std::string("terminal") + (pipe_to_more ? "-more" : ""));
  if (pipe_to_more) {
    // Space shows the next page, and the pager waits again; q ends it.
    keys(term, {{"key", "space"}});
    std::this_thread::sleep_for(700ms);
    ASSERT_FALSE(window("--class", "xterm").empty()) << "Space ended the pager";
    keys(term, {{"key", "q"}});
    EXPECT_TRUE(terminal_closes()) << "q did not end the pager";
  } else {
    keys(term, {{"key", "Return"}});
    EXPECT_TRUE(terminal_closes()) << "Enter did not close it";
  }

  // The dialog is still there.
  EXPECT_FALSE(window("--name", "^VLM Make$").empty());
  close_dialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Launch, WaitModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PipedThroughMore" : "ReadAfterMake"; });

struct Model {
  const char* name;
  const char* key;
  const char* program;  // as the script names it
};
void PrintTo(const Model& model, std::ostream* out) { *out << model.name; }

class MemoryModels : public EndToEnd, public ::testing::WithParamInterface<Model> {};

// The example uses this make's dialect (.IF, .SOURCE, group recipes), so
// only the product's make builds it.
TEST_P(MemoryModels, EachBuildsTheExampleWithTheProductsMake) {
  example_project();
  std::string dialog = open_dialog();
  ASSERT_FALSE(dialog.empty());
  keys(dialog, {{"key", GetParam().key}, {"key", "Return"}});
  example_built();
  EXPECT_EQ(script().rfind(std::string(GetParam().program) + "  -S 2>&1 ", 0), 0u) << script();
  keys(terminal(), {{"key", "Return"}});
  EXPECT_TRUE(terminal_closes());
  close_dialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Launch, MemoryModels,
                         ::testing::Values(Model{"Small", "alt+s", "makeq"},
                                           Model{"Large", "alt+l", "$ROOTDIR/bin/make"},
                                           Model{"Extended", "alt+x", "$ROOTDIR/bin32/make"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(EndToEnd, WithoutRootdirTheProductItWasInstalledInBuilds) {
  env_.erase("ROOTDIR");
  example_project();
  std::string dialog = open_dialog();
  ASSERT_FALSE(dialog.empty());
  keys(dialog, {{"key", "alt+l"}, {"key", "Return"}});
  example_built();
  keys(terminal(), {{"key", "Return"}});
  EXPECT_TRUE(terminal_closes());
  close_dialog(dialog);
}

struct Unwritable {
  const char* variable;
  bool builds;
};
void PrintTo(const Unwritable& place, std::ostream* out) { *out << place.variable; }

class UnwritablePlaces : public EndToEnd, public ::testing::WithParamInterface<Unwritable> {};

// Permission bits do not stop root, so what cannot be written is made of
// the wrong kind of file: a settings folder or a TMPDIR that is a plain
// file. The texts of the boxes are checked in the dialog's own tests.
TEST_P(UnwritablePlaces, GiveABox) {
  env_[GetParam().variable] = dir_.write("a-file", "");
  std::string dialog = open_dialog();
  ASSERT_FALSE(dialog.empty());
  keys(dialog, {{"key", "alt+l"}, {"key", "alt+t"}, {"type", "out.txt"}, {"key", "Return"}});
  std::vector<std::string> box;
  ASSERT_TRUE(wait_until([&] { return !(box = boxes(dialog)).empty(); }, 10s)) << log();
  EXPECT_EQ(box.size(), 1u);
  screenshot(std::string("box-") + GetParam().variable);
  keys(box.front(), {{"key", "Return"}});
  EXPECT_TRUE(wait_until([&] { return boxes(dialog).empty(); }, 10s));
  if (GetParam().builds) {
    EXPECT_TRUE(wait_until([&] { return fs::exists(dir_ / "work/out.txt"); }, 20s)) << log();
    keys(terminal(), {{"key", "Return"}});
    EXPECT_TRUE(terminal_closes());
  } else {
    EXPECT_TRUE(window("--class", "xterm").empty());
  }
  close_dialog(dialog);
}

INSTANTIATE_TEST_SUITE_P(Launch, UnwritablePlaces,
                         ::testing::Values(Unwritable{"XDG_CONFIG_HOME", true}, Unwritable{"TMPDIR", false}),
                         [](const auto& info) { return info.param.variable; });

// Without a display there is one line that says so, and status 1.
TEST(StartUp, WithoutADisplayOneLineNamesDisplay) {
  ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4077"));
  struct {
    std::optional<std::string> display;
    std::string line;
  } rows[] = {
      {std::nullopt, "cmdpanel: cannot open a window: DISPLAY is not set\n"},
      {"", "cmdpanel: cannot open a window: DISPLAY is not set\n"},
      {":4077", "cmdpanel: cannot open the display \":4077\" named by DISPLAY\n"},
  };
  for (const auto& row : rows) {
    auto env = own_environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.erase(name);
    if (row.display) env["DISPLAY"] = *row.display;
    auto run = test_support::run_program({(kRoot / "bin/cmdpanel").string()}, {{}, env, "", 30});
    EXPECT_EQ(run.status, 1) << row.line;
    EXPECT_EQ(run.err, row.line);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace cmdpanel
