#pragma once
// What the -j tests share: a recipe shell, and a barrier script whose log
// shows how many jobs ran at once.
#include <algorithm>
#include <sstream>
#include <string>

namespace mk::testing {

// A recipe shell for lines with redirections and several commands.
inline constexpr char kShellStartup[] =
    "SHELL := /bin/sh\nSHELLFLAGS := -c\nSHELLMETAS := |;&<>$$\n"
    "GROUPSHELL := /bin/sh\nGROUPSUFFIX := .sh\n";

// Appends "+name" to the log, waits (at most five seconds) until n jobs have
// started, then appends "-name": the log shows how many ran at once.
inline constexpr char kBarrier[] =
    "log=$1; n=$3\n"
    "echo \"+$2\" >> \"$log\"\n"
    "i=0\n"
    "while [ \"$(grep -c '^+' \"$log\")\" -lt \"$n\" ] && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done\n"
    "echo \"-$2\" >> \"$log\"\n";

// The most jobs running at once according to a log of +name and -name lines.
inline int most_at_once(const std::string& log) {
  std::istringstream lines(log);
  int now = 0, most = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    now += line[0] == '+' ? 1 : -1;
    most = std::max(most, now);
  }
  return most;
}

}  // namespace mk::testing
