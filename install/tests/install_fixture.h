#pragma once
// A diskette drive (a) and a target drive (c) in a scratch directory, with
// the environment of the installer pointed at them, and a session on a
// fake screen.
#include <memory>
#include <string>
#include <vector>

#include "install/session.h"
#include "install/tests/fake_ui.h"
#include "testsupport/test_support.h"

namespace install::testing {

class InstallFixture {
 public:
  InstallFixture();

  // Host paths of the two drives' directories.
  std::string diskette(const std::string& name = "") const { return scratch_ / ("a/" + name); }
  std::string target(const std::string& name = "") const { return scratch_ / ("c/" + name); }

  // A fresh session on a fake screen with these answers; the root is c:/prod
  // (made) unless `with_root` is false.
  Session& start(std::vector<std::string> answers = {}, bool with_root = true);

  // Runs a script on a fresh session from the root directory: the exit
  // status, or kRanToTheEnd.
  static constexpr int kRanToTheEnd = -1;
  int run_script(const std::string& text, std::vector<std::string> answers = {});

  FakeUi& ui() { return *ui_; }
  Session& session() { return *session_; }

 private:
  test_support::ScratchDir scratch_{"install"};
  test_support::ScopedEnv drive_a_;
  test_support::ScopedEnv drive_c_;
  test_support::ScopedEnv rootdir_{"ROOTDIR", std::nullopt};
  test_support::ScopedEnv tmpdir_{"TMPDIR", std::nullopt};
  test_support::ScopedEnv dosversion_{"DOSVERSION", "6.22"};
  test_support::ScopedEnv bootdrive_{"BOOTDRIVE", std::nullopt};
  std::unique_ptr<FakeUi> ui_;
  std::unique_ptr<Session> session_;
};

}  // namespace install::testing
