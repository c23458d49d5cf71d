// unshrink [-cfvDV] [file ...]: expands LZW (".Z") and gzip files in place,
// or to standard output with -c or when invoked as unshrinkout.
#include <cstdio>
#include <string>

#include "expander.h"
#include "runtime/option_scanner.h"
#include "runtime/program_name.h"
#include "runtime/signals.h"

namespace {
constexpr const char* kVersion = "2.4";
constexpr const char* kOptionLetters = "DdvVfc";
constexpr const char* kStandardOutputName = "unshrinkout";
}  // namespace

int main(int argc, char** argv) {
  unshrink::install_interrupt_handler();
  // Has to come before any output, so that a write past the size limit returns an error and the
  // expander can still remove its temporary file.
  rt::let_oversize_writes_fail();
  rt::set_program_name(argc > 0 ? argv[0] : "unshrink");
  const char* name = rt::program_name().c_str();

  unshrink::Options options;
  // The name the program was called by sets the default; -c can turn this on as well, and no
  // option turns it off.
  options.to_standard_output = rt::program_name() == kStandardOutputName;
  bool version_shown = false;
  rt::OptionScanner scanner;
  for (int letter; (letter = scanner.scan_option(argc, argv, kOptionLetters)) != rt::OptionScanner::kEnd;) {
    switch (letter) {
      case 'c':
        options.to_standard_output = true;
        break;
      case 'd':
        break;  // expanding is the only operation
      case 'f':
        options.force = true;
        break;
      case 'v':
        options.verbose = true;
        break;
      case 'D':
        options.line_list = true;
        break;
      case 'V':
        // Shown once however often -V is given. The program does not stop here: the operands, or
        // standard input, are still expanded.
        if (!version_shown) std::fprintf(stderr, "%s version %s\n", name, kVersion);
        version_shown = true;
        break;
      default:
        std::fprintf(stderr, "Usage: %s [-cfvDV] [file]\n", name);
        return 1;
    }
  }

  unshrink::Expander expander(options);
  int status = 0;
  if (scanner.option_index >= argc) {
    // The empty operand stands for standard input.
    if (!expander.expand_operand("")) status = 1;
  }
  // A failed operand makes the exit status 1, but the ones after it are still expanded.
  for (int i = scanner.option_index; i < argc; ++i)
    if (!expander.expand_operand(argv[i])) status = 1;
  std::fflush(stdout);
  return status;
}
