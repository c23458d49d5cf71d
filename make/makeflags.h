#pragma once
// MAKEFLAGS in both directions. A parent's value comes in one of two forms:
// this make's own (option letters as this make means them, assignments as
// words or on lines of their own) or GNU make's, told by its marks (a "--"
// section of assignments, long options, -I -O -l words, letters that only
// GNU make uses). From GNU make only what both makes share is taken, and
// the rest is passed over without a word. What this make hands its children
// starts with "-", which marks it as its own; GNU make reads it as well.
#include <string>
#include <string_view>

#include "make/command_line.h"

namespace mk {

// Step one of the command line: the words of a MAKEFLAGS value.
// Assignments join the macro list; option letters join the letter buffer,
// except p, and c, C, f and D together with their argument. mflags_beside:
// the environment holds MFLAGS too.
void scan_makeflags(std::string_view makeflags, CommandLine& line, bool mflags_beside = false);

// Whether a value carries GNU make's marks (never one that starts with "-").
// GNU make always exports MFLAGS beside MAKEFLAGS, so a value with an MFLAGS
// beside it is GNU make's as well: its bare "r" is GNU make's -r.
bool makeflags_from_gnu_make(std::string_view makeflags, bool mflags_beside = false);

// The MFLAGS value: the letter buffer, or "" when it holds no letter.
std::string mflags_value(const CommandLine& line);
// The MAKEFLAGS macro: the letters without "-", the job words (as "-j8
// --jobserver-auth=3,4") after a blank, then for each macro word a newline
// and the word.
std::string makeflags_value(const CommandLine& line, std::string_view job_words = {});
// MAKEFLAGS in the children's environment: "-" and the letters, the job
// words, --no-print-directory when given, then " --" and each assignment
// as one word (blanks, tabs, newlines and backslashes after a backslash,
// "$" doubled), which is GNU make's own form; "" when there is nothing.
std::string makeflags_for_children(const CommandLine& line, std::string_view job_words);

// An assignment as one MAKEFLAGS word, and back.
std::string makeflags_word(std::string_view assignment);
std::string makeflags_assignment(std::string_view word);

}  // namespace mk
