/*
 * Builds each report as one string, then sends it to standard error. error_message and
 * fatal_message save errno before anything else, since formatting and output may change it. The
 * format functions join the program name, the expanded format and, where wanted, the text for that
 * saved errno.
 */
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "error_text.h"
#include "program_name.h"

namespace rt {
namespace {

// Runs the format twice, once to measure and once to write. The first pass uses up its va_list,
// hence the copy. The extra byte takes the NUL that vsnprintf adds and is cut off afterwards. A
// formatting error gives an empty string.
std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

std::string prefix() {
  const std::string& name = program_name();
  return name.empty() ? std::string() : name + ": ";
}

std::string error_suffix(int saved_errno) {
  std::string text = host_error_text(saved_errno);
  if (text.empty()) return ": error " + std::to_string(saved_errno) + "\n";
  return ": " + text + "\n";
}

void write_stderr(const std::string& text) {
  // Earlier standard output leaves first, so the two streams keep their order on a shared
  // terminal.
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string format_error_message(int saved_errno, const char* format, va_list args) {
  if (format == nullptr) format = "";
  return prefix() + vformat(format, args) + error_suffix(saved_errno);
}

std::string format_fatal_message(int saved_errno, const char* format, va_list args) {
  if (format == nullptr) format = "";
  bool with_error = format[0] == '!';
  std::string text = prefix() + vformat(with_error ? format + 1 : format, args);
  // Exactly one newline ends the report, after the error text when there is one.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (with_error) return text + error_suffix(saved_errno);
  return text + '\n';
}

void error_message(const char* format, ...) {
  int saved = errno;
  va_list args;
  va_start(args, format);
  std::string text = format_error_message(saved, format, args);
  va_end(args);
  write_stderr(text);
  errno = saved;
}

void fatal_message(const char* format, ...) {
  int saved = errno;
  va_list args;
  va_start(args, format);
  std::string text = format_fatal_message(saved, format, args);
  va_end(args);
  write_stderr(text);
  std::exit(kFatalStatus);
}

}  // namespace rt
