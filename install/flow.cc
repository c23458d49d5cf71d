/*
 * Runs an installation from the command line to the exit status. install_main prepares the session
 * and interrupts, then calls run, which reads the configuration, installs one package after
 * another while the user wants related ones, and finishes with the optional configuration program
 * and the closing message. Each package goes through a fixed order of checks, root directory,
 * script, customized files and display. The steps share the Session, whose count of failed copies
 * decides the final message and status. A step that cannot go on calls terminate, and install_main
 * turns an InstallExit into its return value.
 */
#include "install/flow.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "install/config_file.h"
#include "install/copying.h"
#include "install/diskette_path.h"
#include "install/directories.h"
#include "install/interpreter.h"
#include "install/messages.h"
#include "install/prior_release.h"
#include "install/script.h"
#include "install/system_files.h"
#include "install/termination.h"
#include "runtime/child_process.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"
#include "runtime/option_scanner.h"
#include "runtime/program_name.h"
#include "runtime/signals.h"
#include "runtime/system_info.h"

namespace install {
namespace {

constexpr std::string_view kMakerLine = "maketools";
constexpr std::string_view kNoticeLine = "Free software: use, copy and change it as you like.";
constexpr int kDesignedLines = 25;

// The number at the start of a version text ("3.30" gives 3).
int leading_number(const std::string& text) {
  // Text that does not start with a digit, the empty one included, gives 0, so it never demands a
  // newer DOS.
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

void distribution_check(Session& session) {
  const Config& config = session.config;
  std::string question = format(
      "This distribution set contains\n~!~c%s.~!\nYou should have %s diskette%s in this set.\n%s",
      config.value(Key::product).c_str(), config.value(Key::nfloppy).c_str(),
      is_one_diskette(config) ? "" : "s", std::string(kIsThisCorrect).c_str());
  if (session.ui.yesno(question, 1) != 1) terminate(session, 1);
}

void dos_check(Session& session) {
  const Config& config = session.config;
  rt::DosVersion dos = rt::dos_version();
  // Only major numbers are compared: "4.0" gives 4, which is more than the 3 of DOS 3.30. A missed
  // requirement ends the installer, while a missed recommendation below leaves the choice to the
  // user.
  if (config.is_set(Key::dosver) && leading_number(config.value(Key::dosver)) > dos.major) {
    session.ui.alert(format("This product requires at least DOS version %s.\nYou are running DOS "
                            "version %d.%d.",
                            config.value(Key::dosver).c_str(), dos.major, dos.minor),
                     0);
    terminate(session, 1);
  }
  if (config.is_set(Key::dosveropt) && leading_number(config.value(Key::dosveropt)) > dos.major) {
    std::string question = format(
        "DOS version %s or above is recommended for this\nproduct.  You are running DOS version "
        "%d.%d.\nThere may be significant features of this product,\nwhich are not supported "
        "under this release.  Do you\nwant to install the package anyway?",
        config.value(Key::dosveropt).c_str(), dos.major, dos.minor);
    if (session.ui.yesno(question, 1) != 1) terminate(session, 1);
  }
}

void enter_root(Session& session) {
  const std::string& root = ask_root(session);
  if (rt::change_directory(root) != 0) {
    session.ui.alert("ERROR\nUnable to change directory to \"" + root + "\":\n" +
                         rt::host_error_text(errno),
                     0);
    terminate(session, 1);
  }
  // Set only after the directory change succeeded. It replaces a ROOTDIR the user already had, and
  // processes that inherit this environment see the chosen root.
  setenv("ROOTDIR", root.c_str(), 1);
}

void run_package_script(Session& session) {
  std::string path = diskette_path(session.config.value(Key::script), session.state.install_drive);
  Script script;
  if (!script.load(path)) {
    session.ui.alert(unable_to_open(path, errno, kDueToUnknownReasons), 0);
    terminate(session, 1);
  }
  run_script(session, script);
  script.release();
}

// "due to a Control-C interrupt" or "due to unknown reasons" for a child
// status that tells of an abnormal end; empty for a normal end.
std::string abnormal_end(int status) {
  int type = rt::termination_of(status);
  if (type == rt::kNormalEnd) return "";
  return std::string(type == rt::kEndedByInterrupt ? kDueToInterrupt : kDueToUnknownReasons);
}

void display_step(Session& session) {
  const Config& config = session.config;
  std::string text = diskette_path(config.value(Key::display), session.state.install_drive);
  // With several diskettes the file may be on one not inserted, so diskette 1 is requested until
  // the file can be read. With a single diskette there is nothing to change, and the installer
  // ends.
  while (rt::access_file(text, R_OK) != 0) {
    if (is_one_diskette(config)) {
      session.ui.alert("ERROR\nCannot find file \"" + text + "\".", 0);
      terminate(session, 1);
    }
    ask_diskette(session, 1);
  }
  std::string pager = session.state.install_drive + ":/" + std::string(kPagerName);
  session.ui.suspend();
  std::printf("\nInvoking command: %s %s\n", pager.c_str(), text.c_str());
  std::fflush(stdout);
  // Signal 2 is the interrupt signal; it keeps its default action while the pager has the console,
  // until arm_interrupt below puts the installer's handling back.
  rt::set_signal(2, rt::signal_default());
  rt::ChildRunner& runner = rt::child_runner();
  int started = runner.start_child(pager, {pager, text});
  // Saved at once, because the screen calls that follow may change errno.
  int error = errno;
  if (started != 0) {
    session.ui.resume();
    session.ui.alert("ERROR\nUnable to invoke \"pg\" command:\n" + rt::host_error_text(error), 0);
    // The alert needed the screen back; suspending again lets both outcomes share the ENTER prompt
    // and the one resume below.
    session.ui.suspend();
  }
  std::fputs("Press ENTER to continue.", stderr);
  std::fflush(stderr);
  // Reads the whole line, so that characters typed before ENTER do not reach a later question; end
  // of input also stops the wait.
  for (int c; (c = std::getc(session.console)) != EOF && c != '\n';) {
  }
  session.ui.resume();
  arm_interrupt();
  if (started == 0) {
    std::string reason = abnormal_end(runner.child_status());
    if (!reason.empty())
      session.ui.alert("ERROR\n\"pg\" command has abnormally terminated\n" + reason + "\n", 0);
  }
}

void configuration_step(Session& session) {
  std::string program = session.state.install_drive + ":/" + std::string(kConfigProgramName);
  if (session.state.diskette != 1) ask_diskette(session, 1);
  session.ui.alert("\nRunning Configuration....\nInvoking command: " + program + "\n", 2);
  rt::set_signal(2, rt::signal_default());
  for (;;) {
    session.ui.suspend();
    int started = rt::child_runner().start_child(program, {program});
    int error = errno;
    session.ui.resume();
    if (started == 0) return;
    session.ui.alert("ERROR\nUnable to invoke \"config\" command:\n" + rt::host_error_text(error), 0);
    // Only a program that was not found is tried again, after a hint about the volume. Any other
    // error ends this step, and run still shows the final message.
    if (error != ENOENT && error != ENOTDIR) return;
    session.ui.alert("Do you have the correct volume inserted?\nIt should be\n\nVolume 1\n", 0);
  }
}

void install_package(Session& session, const std::vector<TitleLabel>& title) {
  const Config& config = session.config;
  session.ui.show_title(title);
  distribution_check(session);
  dos_check(session);
  // Must come before enter_root, which changes the current directory; the end of this function
  // returns to the place noted here.
  session.state.start_directory = rt::current_directory();
  enter_root(session);
  check_prior_release(session);
  if (config.is_set(Key::tmpdir)) ask_temp(session);
  setenv("TMPDIR", session.state.temp.c_str(), 1);
  run_package_script(session);
  write_product_records(session);
  // No test for a set key is needed here or in the loop below: copy_custom_file returns at once
  // for a value without a tab. These copies follow the script, so they can use files it put in
  // place.
  copy_custom_file(session, config.value(Key::customize), false);
  for (Key key : {Key::configure1, Key::configure2, Key::configure3})
    copy_custom_file(session, config.value(key), true);
  offer_env_lines(session);
  offer_glob(session);
  if (config.is_set(Key::display)) display_step(session);
  if (session.state.start_directory) rt::change_directory(*session.state.start_directory);
}

}  // namespace

bool scan_command_line(int argc, char** argv, RunState& state) {
  rt::OptionScanner scanner;
  for (int letter; (letter = scanner.scan_option(argc, argv, "fl:")) != rt::OptionScanner::kEnd;) {
    if (letter == 'f') {
      state.force = true;
    } else if (letter == 'l') {
      state.log_file = scanner.option_argument;
    } else {
      std::fprintf(stderr, "Usage: %s [-f] [-l logfile]\n", rt::program_name().c_str());
      return false;
    }
  }
  return true;
}

std::vector<TitleLabel> title_labels(const Config& config, int lines) {
  // The two bottom labels keep their distance from the last line: 43 lines give 18, so rows 22 and
  // 24 become 40 and 42. The labels at the top stay where they are.
  int moved = lines - kDesignedLines;
  std::vector<TitleLabel> labels = {
      {0, 2, std::string(kMakerLine), false},
      {0, -1, "Install v1.6", false},
      {0, -4, "Product Installation", false},
      {2, -1, config.value(Key::product), true},
  };
  if (config.is_set(Key::major) && config.is_set(Key::minor))
    labels.push_back({3, -1, "Version " + config.value(Key::major) + "." + config.value(Key::minor), false});
  labels.push_back({22 + moved, -1, "Press Control-C or Control-Break to exit.", false});
  labels.push_back({24 + moved, -1, std::string(kNoticeLine), false});
  return labels;
}

std::string final_message(const RunState& state) {
  if (state.failed_copies == 0) return "Installation completed successfully.";
  std::string text = format("~!Installation incomplete.~!\n%d file%s could not be copied.", state.failed_copies,
                            state.failed_copies == 1 ? "" : "s");
  if (!state.log_file.empty()) text += "\nThe log file \"" + state.log_file + "\" names them.";
  return text;
}

void run(Session& session) {
  Ui& ui = session.ui;
  ui.open_message_window();
  read_config(session);
  std::vector<TitleLabel> title = title_labels(session.config, ui.lines());
  // Where "/" introduces options, as is usual on DOS, paths take the backslash; otherwise "/" is
  // free to separate directories.
  session.state.separator = rt::kSwitchCharacter == '/' ? '\\' : '/';
  // Cleared once before the loop, not per package, so related packages share a boot drive that was
  // already found.
  session.state.boot_known = false;
  for (;;) {
    install_package(session, title);
    // Without the related key the loop ends after one package and no question is asked.
    if (!session.config.is_set(Key::related) ||
        ui.yesno("Do you want to install any other related\nsoftware packages at this time?", 0) != 1)
      break;
    ui.alert("Please insert the first diskette of the next software package.", 1);
  }
  ui.close_message_window();
  close_autoexec(session);
  if (session.config.is_set(Key::autoconfig)) configuration_step(session);
  ui.alert(final_message(session.state), 0);
  // Compares just the first 11 characters, so a longer product name with this beginning also gets
  // the reminder; a shorter or empty name does not match.
  if (session.config.value(Key::product).compare(0, 11, "VLM Toolkit") == 0)
    ui.alert(
        "Remember to run config.exe, located\non disk one of the installation set,\nto properly "
        "setup your VLM Toolkit.",
        0);
}

int install_main(Session& session, const char* argv0) {
  Ui& ui = session.ui;
  session.drive_environment = drive_environment_of_process();
  // A program started as "A:install" gives the drive "a"; a name without a drive leaves the
  // install drive as it was. An empty name fails the letter test before its second character is
  // read.
  if (argv0 != nullptr && std::isalpha(static_cast<unsigned char>(argv0[0])) && argv0[1] == ':')
    session.state.install_drive = std::string(1, static_cast<char>(std::tolower(argv0[0])));
  // The hook holds the session by reference, so the session must outlive its use. It is in place
  // before interrupts are armed.
  ui.set_interrupt_hook([&session] { poll_interrupt(session); });
  arm_interrupt();
  try {
    run(session);
    // A completed run also ends through terminate, like an abandoned one. Failed copies do not
    // stop the installer on their own but show in the status given here.
    terminate(session, session.state.failed_copies > 0 ? kIncompleteStatus : 0);
  } catch (const InstallExit& exit) {
    return exit.status;
  }
}

}  // namespace install
