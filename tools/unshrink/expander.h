#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "decompress/zstream.h"

namespace unshrink {

struct Options {
  bool to_standard_output = false;  // -c, or invoked as unshrinkout
  bool force = false;               // -f
  bool verbose = false;             // -v
  bool line_list = false;           // -D
};

// Expands operands one at a time: a named file in place (through an
// exclusively created temporary file in its directory that replaces it by
// a rename once complete and flushed), or to standard output.
class Expander {
 public:
  // Copy buffer for the expanded bytes.
  static constexpr std::size_t kCopySize = 128 * 1024;
  // Longest temporary path the host takes.
  static constexpr std::size_t kMaxTempPath = 4096;
  static constexpr const char* kTempPrefix = "cm$";

  explicit Expander(const Options& options);

  // False when the operand failed and the program goes on; the failures
  // that end the program do not return (exit status 1). An empty operand
  // or "-" is standard input.
  bool expand_operand(const std::string& operand);

 private:
  struct Source;
  bool open_temporary(const std::string& input_name);
  bool copy_expanded(const std::string& input_name);
  bool write_output(const void* data, std::size_t size);
  [[noreturn]] void abandon();
  void discard_temporary();

  Options options_;
  decompress::Decompressor decompressor_;
  unsigned member_threads_;  // for files of many gzip members
  // Not cleared: a small file touches only the pages its output reaches.
  std::unique_ptr<unsigned char[]> copy_buffer_;
  int output_fd_ = 1;
  std::string temp_name_;  // empty when the output is standard output
  bool write_error_ = false;
  int write_errno_ = 0;
};

// Control-C: set when the interrupt arrived while a temporary file was in
// use; the expander removes the file and ends the program.
void install_interrupt_handler();
bool interrupt_pending();

}  // namespace unshrink
