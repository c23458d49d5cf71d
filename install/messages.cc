/*
 * Builds message texts: format measures the result before writing it, and the two public "unable
 * to" functions differ only in the verb they pass on.
 */
#include "install/messages.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/error_text.h"

namespace install {

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  // Measuring uses up an argument list, so it works on a copy and leaves args for the second pass.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  // A formatting error gives a negative length and so an empty text.
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, pattern, args);
  va_end(args);
  return text;
}

namespace {

std::string unable_to(std::string_view what, std::string_view path, int error, std::string_view last) {
  return "ERROR\nUnable to " + std::string(what) + " file \"" + std::string(path) + "\":\n" +
         rt::host_error_text(error) + "\n" + std::string(last);
}

}  // namespace

std::string unable_to_open(std::string_view path, int error, std::string_view last) {
  return unable_to("open", path, error, last);
}

std::string unable_to_write(std::string_view path, int error, std::string_view last) {
  return unable_to("write", path, error, last);
}

}  // namespace install
