/*
 * Gives script tests two scratch drives and turns a script run into a plain number. The
 * constructor makes both drive directories, start() replaces the screen and the session, and
 * run_script() calls start() and then maps InstallExit to its status. ui() and session() may be
 * used only after one of these two.
 */
#include "install/tests/install_fixture.h"

#include <filesystem>

#include "install/interpreter.h"
#include "install/script.h"
#include "install/termination.h"

namespace install::testing {

InstallFixture::InstallFixture()
    : drive_a_("DRIVE_A", scratch_ / "a"), drive_c_("DRIVE_C", scratch_ / "c") {
  std::filesystem::create_directories(scratch_ / "a");
  std::filesystem::create_directories(scratch_ / "c");
}

Session& InstallFixture::start(std::vector<std::string> answers, bool with_root) {
  ui_ = std::make_unique<FakeUi>(std::move(answers));
  session_ = std::make_unique<Session>(*ui_);
  session_->drive_environment = drive_environment_of_process();
  if (with_root) {
    std::filesystem::create_directories(target("prod"));
    session_->state.root = "c:/prod";
    session_->state.home = "c:/prod";
    session_->state.temp = "c:/prod/tmp";
  }
  return *session_;
}

int InstallFixture::run_script(const std::string& text, std::vector<std::string> answers) {
  Session& session = start(std::move(answers));
  // Relative names in a script resolve here; start() must have made the directory before this.
  test_support::ScopedCwd cwd(target("prod"));
  Script script;
  script.assign(text, "a:/test.scr");
  try {
    install::run_script(session, script);
    return kRanToTheEnd;
  } catch (const InstallExit& exit) {
    return exit.status;
  }
}

}  // namespace install::testing
