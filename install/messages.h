#pragma once
// Texts the installer's steps share.
#include <string>
#include <string_view>

namespace install {

inline constexpr std::string_view kIsThisCorrect = "Is this correct?";
inline constexpr std::string_view kDueToInterrupt = "due to a Control-C interrupt";
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kDoYouWantToRetry = "Do you want to retry?";
inline constexpr std::string_view kDueToUnknownReasons = "due to unknown reasons";
inline constexpr std::string_view kCopyFailed = "** COPY FAILED **";

// printf-style formatting into a string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// "ERROR\nUnable to open file \"<path>\":\n<error text>\n<last>".
std::string unable_to_open(std::string_view path, int error, std::string_view last);
// "ERROR\nUnable to write file \"<path>\":\n<error text>\n<last>".
std::string unable_to_write(std::string_view path, int error, std::string_view last);

}  // namespace install
