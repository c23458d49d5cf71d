#pragma once
#include <cstdarg>
#include <string>

namespace rt {

// Exit status of a program ended by fatal_message.
constexpr int kFatalStatus = 1;

// "<program>: <message>: <error text of errno>\n" on standard error;
// errno keeps its value.
void error_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "<program>: <message>\n" on standard error and exit status 1. A format that
// begins with "!" adds ": <error text of errno>" (the "!" is not printed).
[[noreturn]] void fatal_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text error_message would write, for tests and for callers that need
// the message without printing it.
std::string format_error_message(int saved_errno, const char* format, va_list args);
std::string format_fatal_message(int saved_errno, const char* format, va_list args);

}  // namespace rt
