#pragma once
// make's command line and the MAKEFLAGS word list: scanning only. What the
// words mean is acted on by the run flow, which performs the options that
// take effect at once (-c, -D, -V) in the order they were written.
#include <string>
#include <string_view>
#include <vector>

#include "make/make_limits.h"

namespace mk {

constexpr const char* kUsageFormat =
    "Usage: %s [-eEinpqrstuvVx] [-k|-S] [-j jobs] [-c dir] [-D macro=value] [-f file] "
    "[macro=value ...] [target ...]\n";

// An option that acts while the command line is still being read.
struct ImmediateOption {
  enum Kind { kChangeDirectory, kDefine, kBanner };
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

  // Set when scanning failed; the run flow reports it.
  enum Failure { kNoFailure, kMissingArgument, kTooManyMakefiles, kBadJobCount };
  Failure failure = kNoFailure;
  char failed_letter = 0;
};

// Step one: the words of a MAKEFLAGS value (blank- or tab-separated).
// Assignments join the macro list; option letters join the letter buffer,
// except p, and c, f and D together with their argument.
void scan_makeflags(std::string_view makeflags, CommandLine& line);

// Step two: the program's arguments after its name. Stops at the first
// failure (with `failure` set) and at a -V, which ends reading at once.
void scan_arguments(const std::vector<std::string>& words, CommandLine& line);

// The MFLAGS value: the letter buffer, or "" when it holds no letter.
std::string mflags_value(const CommandLine& line);
// The MAKEFLAGS value: the letters without "-", the job words (as "-j8
// --jobserver-auth=3,4") after a blank, then for each macro word a newline
// and the word.
std::string makeflags_value(const CommandLine& line, std::string_view job_words = {});

// A job count as written after -j: digits only, at least 1; 0 otherwise.
int parse_job_count(std::string_view text);

}  // namespace mk
