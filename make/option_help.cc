/*
 * Builds the text make prints about its command line, by plain string assembly with no output of
 * its own. The usage line comes from the shared format with the program name put in, and the help
 * text starts with that same line, then lays out the option table in two columns.
 */
#include "make/option_help.h"

#include <algorithm>

#include "make/command_line.h"

namespace mk {

namespace {

struct OptionLine {
  const char* option;
  const char* what;
};

// Rows are printed in this order and only as text, so adding one here does not make make accept
// the option.
constexpr OptionLine kOptionLines[] = {
    {"-c dir", "change to dir before anything is read"},
    {"-C dir", "the same, and print the directory lines as with -w (not with -s)"},
    {"-D macro=value", "define the macro before the start-up file is read"},
    {"-e", "let the environment override the makefiles' macros"},
    {"-E", "do not import the environment"},
    {"-f file", "read file instead of makefile or Makefile (\"-\": standard input)"},
    {"-h, --help", "print this help and exit"},
    {"-i", "ignore the exit status of recipes (.IGNORE)"},
    {"-j jobs", "run up to jobs recipes at once"},
    {"--progress", "with -j, one status line of the jobs done and started on a terminal"},
    {"-k", "keep going after errors"},
    {"-n", "print the recipes instead of running them"},
    {"-p", "print the macros and rules after reading"},
    {"-q", "question: status 1 when something is out of date"},
    {"-r", "do not read the start-up file"},
    {"-s", "do not echo the recipes (.SILENT)"},
    {"-S", "stop at the first error (the default; undoes -k)"},
    {"-t", "touch the targets instead of remaking them"},
    {"-u", "remake every target"},
    {"-v", "trace what make does"},
    {"-V", "print the version and the configuration and stop (status 255)"},
    {"--version", "print the version and the configuration and exit"},
    {"-w, --print-directory", "print the directory before and after the work"},
    {"--no-print-directory", "no directory lines, even with -C or -w"},
    {"-x", "export every macro to the recipes' environment"},
};

}  // namespace

std::string usage_line(std::string_view program_name) {
  std::string_view format = kUsageFormat;
  // The format must contain "%s"; the name replaces those two characters, which the + 2 below
  // skips.
  std::size_t at = format.find("%s");
  std::string line(format.substr(0, at));
  line += program_name;
  line += format.substr(at + 2);
  return line;
}

std::string help_text(std::string_view program_name) {
  std::string text = usage_line(program_name);
  // No line break is added before this heading, so one has to come from the format.
  text += "Options:\n";
  for (const OptionLine& line : kOptionLines) {
    std::string option = std::string("  ") + line.option;
    // Descriptions start at column 26: "  -c dir" is 8 characters and gets 18 spaces. An indented
    // option over 24 characters still keeps a two-space gap.
    option.resize(std::max<std::size_t>(option.size() + 2, 26), ' ');
    text += option;
    text += line.what;
    text += '\n';
  }
  return text;
}

}  // namespace mk
