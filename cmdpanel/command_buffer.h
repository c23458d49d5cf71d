#pragma once
// The argument text of one launch, bounded by the length a command line may
// have: a DOS command tail holds 127 characters with its terminator, a
// KornShell command line far more.
#include <cstddef>
#include <string>
#include <string_view>

namespace cmdpanel {

constexpr std::size_t kDosCommandLength = 127;
constexpr std::size_t kShellCommandLength = 8192;

inline std::size_t max_command_length(bool shell_mode) {
  return shell_mode ? kShellCommandLength : kDosCommandLength;
}

class CommandBuffer {
 public:
  explicit CommandBuffer(std::size_t max_length) : max_length_(max_length) {}
  // Appends the part when the whole text still fits (one place is kept for
  // the terminator); false, and nothing appended, when it does not.
  bool append(std::string_view part) {
    if (text_.size() + part.size() + 1 > max_length_) return false;
    text_ += part;
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::size_t max_length_;
  std::string text_;
};

}  // namespace cmdpanel
