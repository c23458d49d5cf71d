#pragma once
// make's messages. Formats use %s/%S for a text, %d for a number, %c/%C for
// a character, %% for a percent sign; a width ("%20S") pads on the left.
//
//   make: [file: line N:  ]Error -- message
//   make: [file: line N:  ]Warning -- message
//   >>> [file: line N:  |environment: ]message        (trace, -v only)
//
// A format that begins with "!" gets ": " and the text of the current
// system error (errno at the call) appended.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

class MessageArg {
 public:
  MessageArg(std::string_view text) : kind_(kText), text_(text) {}
  MessageArg(const std::string& text) : kind_(kText), text_(text) {}
  MessageArg(const char* text) : kind_(kText), text_(text ? text : "(null)") {}
  MessageArg(char c) : kind_(kChar), number_(static_cast<unsigned char>(c)) {}
  MessageArg(int n) : kind_(kNumber), number_(n) {}
  MessageArg(long n) : kind_(kNumber), number_(n) {}
  MessageArg(long long n) : kind_(kNumber), number_(n) {}
  MessageArg(unsigned n) : kind_(kNumber), number_(n) {}
  MessageArg(unsigned long n) : kind_(kNumber), number_(static_cast<long long>(n)) {}

  enum Kind { kText, kNumber, kChar };
  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  long long number() const { return number_; }

 private:
  Kind kind_;
  std::string_view text_;
  long long number_ = 0;
};

// The message text itself (no prefix, no newline, no "!" handling).
std::string format_message(std::string_view format, std::initializer_list<MessageArg> args);

// The whole line a diagnostic writes, newline included. kind is "Error" or
// "Warning". saved_errno is used for the "!" form.
std::string diagnostic_line(const MakeState& state, std::string_view kind, std::string_view format,
                            std::initializer_list<MessageArg> args, int saved_errno);

// Prints the error and ends make: the quit handler, then MakeExit{255}.
[[noreturn]] void report_fatal_list(MakeState& state, std::string_view format,
                                    std::initializer_list<MessageArg> args);
// Prints the error; ends make as report_fatal unless -k is in force.
void report_error_list(MakeState& state, std::string_view format,
                       std::initializer_list<MessageArg> args);
// Printed only while warnings are enabled and the global .SILENT is clear.
void report_warning_list(MakeState& state, std::string_view format,
                         std::initializer_list<MessageArg> args);
// -v trace line on the output stream, flushed.
void trace_list(MakeState& state, std::string_view format, std::initializer_list<MessageArg> args);

// "No more memory" as a fatal error; main calls it when an allocation
// fails (std::bad_alloc).
[[noreturn]] void report_out_of_memory(MakeState& state);

template <class... Args>
[[noreturn]] void report_fatal(MakeState& state, std::string_view format, const Args&... args) {
  report_fatal_list(state, format, {MessageArg(args)...});
}
template <class... Args>
void report_error(MakeState& state, std::string_view format, const Args&... args) {
  report_error_list(state, format, {MessageArg(args)...});
}
template <class... Args>
void report_warning(MakeState& state, std::string_view format, const Args&... args) {
  report_warning_list(state, format, {MessageArg(args)...});
}
template <class... Args>
void trace(MakeState& state, std::string_view format, const Args&... args) {
  trace_list(state, format, {MessageArg(args)...});
}

}  // namespace mk
