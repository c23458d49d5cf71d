#pragma once
// The state the installer's steps share during one run, passed to every
// step by reference so that a test can build a fresh one.
#include <array>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "install/config.h"
#include "install/file_list.h"
#include "install/ui.h"

namespace install {

// The 27 script variables: `debug` and the letters A to Z.
class Variables {
 public:
  static constexpr int kDebug = 0;  // letters are 1 (A) to 26 (Z)
  // The number of a letter in either case, or -1.
  static int number_of(char letter);
  std::int16_t& operator[](int number) { return values_.at(static_cast<std::size_t>(number)); }
  std::int16_t operator[](int number) const { return values_.at(static_cast<std::size_t>(number)); }

 private:
  std::array<std::int16_t, 27> values_{};
};

struct RunState {
  std::string install_drive = "a";  // one letter
  std::string root;                 // without a trailing separator; "c:" for a bare drive
  std::string home;                 // the root, with "/" added to a bare drive
  bool root_chosen = false;
  std::string temp;
  bool temp_chosen = false;
  std::string boot;  // letter and colon
  bool boot_known = false;
  std::optional<std::string> start_directory;
  char separator = '/';  // in command lines written for DOS
  int diskette = 0;      // the diskette believed to be in the drive; 0 none known
  bool force = false;
  std::string log_file;
  // Files that were to be copied or customized and could not be (each
  // reported when it failed); the end of the run says how many.
  int failed_copies = 0;
};

struct Session {
  explicit Session(Ui& screen) : ui(screen) {}

  Ui& ui;
  Config config;
  RunState state;
  Variables variables;
  bool list_loaded = false;
  FileList list;
  // The AUTOEXEC.BAT of the boot drive once a line was appended, kept open
  // for the later lines of the run; -1 before.
  int autoexec_fd = -1;
  bool glob_offered = false;
  // Where "Press ENTER to continue." waits for its line feed.
  std::FILE* console = stdin;
  // "DRIVE_X=..." strings of the installer's own environment, handed on to
  // the programs a script runs.
  std::vector<std::string> drive_environment;
};

// The DRIVE_A ... DRIVE_Z strings of this process's environment.
std::vector<std::string> drive_environment_of_process();

}  // namespace install
