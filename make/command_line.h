#pragma once
// make's command line: scanning only. What the words mean is acted on by
// the run flow, which performs the options that take effect at once (-c,
// -C, -D, -V, --version, --help) in the order they were written. The
// MAKEFLAGS word list is read by makeflags.h.
#include <string>
#include <string_view>
#include <vector>

#include "make/make_limits.h"

namespace mk {

constexpr const char* kUsageFormat =
    "Usage: %s [-eEhinpqrstuvVwx] [-k|-S] [-j jobs] [-c|-C dir] [-D macro=value] [-f file] "
    "[--help] [--version] [--[no-]print-directory] [macro=value ...] [target ...]\n";

// An option that acts while the command line is still being read.
struct ImmediateOption {
  // kBanner is -V (status 255), kVersion --version (status 0).
  enum Kind { kChangeDirectory, kDefine, kBanner, kVersion, kHelp };
  Kind kind;
  std::string argument;
};

struct CommandLine {
  // "-" followed by the letters to act on: those of MAKEFLAGS first, then
  // those of the command line.
  std::string option_letters = "-";
  std::vector<std::string> macros;    // name=value words, in order
  std::vector<std::string> targets;   // goal names, in order
  std::vector<std::string> makefiles; // -f names
  std::vector<ImmediateOption> immediate;
  bool dump = false;
  bool verbose = false;
  bool progress = false;  // --progress
  // Recipes at once: -j N of the command line, -jN of MAKEFLAGS (0: none),
  // and the job server a parent make announced in MAKEFLAGS
  // (--jobserver-auth= or --jobserver-fds=, the text after "=").
  int jobs = 0;
  int makeflags_jobs = 0;
  std::string jobserver_auth;
  // Directory lines: -C asks for them (as GNU make's -C does) unless -s;
  // --no-print-directory, here or in MAKEFLAGS, refuses them even with -w.
  bool gnu_change_directory = false;
  bool no_print_directory = false;
  // MAKEFLAGS carried GNU make's marks (see makeflags.h).
  bool makeflags_from_gnu = false;

  // Set when scanning failed; the run flow reports it.
  enum Failure { kNoFailure, kMissingArgument, kTooManyMakefiles, kBadJobCount, kUnknownLongOption };
  Failure failure = kNoFailure;
  char failed_letter = 0;
  std::string failed_word;  // the long option not known
};

// Step two: the program's arguments after its name. Stops at the first
// failure (with `failure` set) and at -V, --version and --help, which end
// reading at once. -C is -c; -h is --help.
void scan_arguments(const std::vector<std::string>& words, CommandLine& line);

// The letters whose argument follows them: c, C, f, D.
bool takes_argument(char letter);

// A job count as written after -j: digits only, at least 1; 0 otherwise.
int parse_job_count(std::string_view text);

}  // namespace mk
