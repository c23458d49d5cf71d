/*
 * Turns a command line into one comparison and its outcome into an exit status. run_program parses
 * the arguments and answers wrong ones with a message and the usage line; otherwise compare opens
 * both inputs, connects a writer to a sink on standard output and runs the walk. Input errors are
 * handled in compare, where the sink still exists and can be flushed, while output errors and lack
 * of memory travel up to run_program.
 */
#include "program.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "byte_source.h"
#include "change_writer.h"
#include "command_line.h"
#include "comparison.h"
#include "input_error.h"
#include "output_sink.h"
#include "runtime/program_name.h"
#include "runtime/report.h"

namespace chgscan {
namespace {

constexpr int kStandardOutput = 1;

void write_stderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int report_input_error(const InputError& error) {
  if (error.shrank) {
    write_stderr(rt::program_name() + ": input file \"" + error.name +
                 "\": file shrank while being read\n");
  } else {
    // The message call is given no error number, so errno is put back to the value saved when the
    // read failed.
    errno = error.error_number;
    rt::error_message("input file \"%s\"", error.name.c_str());
  }
  return kTroubleStatus;
}

int compare(const Options& options) {
  // The buffers are had before any file is opened.
  auto first = std::make_unique<ByteSource>(options.first);
  auto second = std::make_unique<ByteSource>(options.second);
  // Opened in command-line order, so when neither file can be opened the first one is reported.
  for (ByteSource* file : {first.get(), second.get()}) {
    if (!file->open()) {
      rt::error_message("input file \"%s\"", file->name().c_str());
      return kTroubleStatus;
    }
  }

  OutputSink out = OutputSink::to_descriptor(kStandardOutput);
  try {
    ChangeWriter writer(out, options.edit_script);
    bool different = Comparison(*first, *second, writer, options.context).run();
    // Must come before the status is returned: small outputs are written only here, and a failure
    // throws OutputError, which turns the result into kTroubleStatus.
    out.flush();
    return different ? kDifferentStatus : kEqualStatus;
  } catch (const InputError& error) {
    // What was found so far goes out before the message.
    try {
      // A failed write is dropped here so that the input error, which came first, is the one
      // reported.
      out.flush();
    } catch (const OutputError&) {
    }
    return report_input_error(error);
  }
}

}  // namespace

int run_program(int argc, char* const* argv) {
  auto parsed = parse_command_line(argc, argv);
  if (auto* error = std::get_if<UsageError>(&parsed)) {
    write_stderr(error->message + kUsage);
    return kTroubleStatus;
  }
  try {
    return compare(std::get<Options>(parsed));
  } catch (const std::bad_alloc&) {
    const std::string& name = rt::program_name();
    write_stderr(name + ": Insufficient memory for operation\n" + name + " aborted\n");
    return kNoMemoryStatus;
  } catch (const OutputError& error) {
    errno = error.error_number;
    rt::error_message("standard output");
    return kTroubleStatus;
  }
}

}  // namespace chgscan
