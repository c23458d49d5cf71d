#pragma once
// The installer in a terminal (a private tmux server), installing a test
// product from a "diskette" directory (drive a) to a test drive (drive c).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "testsupport/test_support.h"

namespace install::testing {

// Generous bounds: a loaded machine can be slow to show a screen or to
// tell that the program ended, and no wait can hang.
inline constexpr double kWait = 30;

class InstallTerminalFixture : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch{"install-terminal"};
  std::string a = scratch / "a";
  std::string c = scratch / "c";

  void SetUp() override { std::filesystem::create_directories(c); }

  // A file of the diskette in drive a.
  void put(const std::string& name, const std::string& text) { test_support::write_file(a + "/" + name, text); }
  void program(const std::string& name, const std::string& body) {
    put(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(a + "/" + name, std::filesystem::perms::owner_all);
  }

  // `arguments` are added to the installer's command line, `environment`
  // holds more NAME=value words for env, `before` shell commands run first
  // (ulimit, trap) in the installer's shell, `after` commands run in the
  // terminal once it ended (the session's status stays the installer's).
  std::unique_ptr<test_support::TmuxSession> start(const std::string& arguments = "",
                                                   const std::string& environment = "",
                                                   const std::string& before = "",
                                                   const std::string& after = "") {
    using test_support::shell_quote;
    std::string command = "env -u ROOTDIR -u TMPDIR -u BOOTDRIVE DOSVERSION=6.22 " +
                          shell_quote("DRIVE_A=" + a) + " " + shell_quote("DRIVE_C=" + c) + " " +
                          environment + " " INSTALL_PROGRAM + arguments;
    if (!before.empty()) command = before + "; exec " + command;
    if (!after.empty()) command = "(" + command + "); status=$?; " + after + "; exit $status";
    auto session = std::make_unique<test_support::TmuxSession>(command);
    if (!session->error().empty()) throw std::runtime_error(session->error());
    return session;
  }
  // Waits for the text; when it does not come, the test ends with the screen.
  static void expect(const test_support::TmuxSession& session, const std::string& text, double timeout = kWait) {
    if (session.wait_for(text, timeout)) return;
    throw std::runtime_error("waiting for: " + text + "\n" + session.capture());
  }
  // The distribution box and the root question, answered c:/prod.
  static void answer_root(test_support::TmuxSession& session) {
    expect(session, "This distribution set contains");
    session.send_keys({"Enter"});
    expect(session, "In which directory would you like to install this product?");
    session.type("c:/prod");
    session.send_keys({"Enter"});
  }
};

}  // namespace install::testing
