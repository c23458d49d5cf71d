#pragma once
// A text that most records leave empty (a found path that differs from the
// name, a .SETDIR directory), held through one pointer so that the empty
// case costs 8 bytes instead of a whole std::string in every record.
#include <memory>
#include <string>
#include <string_view>

namespace mk {

class SparseText {
 public:
  SparseText() = default;
  SparseText(const SparseText& other) { *this = other.view(); }
  SparseText& operator=(const SparseText& other) {
    if (this != &other) *this = other.view();
    return *this;
  }
  SparseText(SparseText&&) noexcept = default;
  SparseText& operator=(SparseText&&) noexcept = default;

  SparseText& operator=(std::string_view text) {
    if (text.empty())
      text_.reset();
    else if (text_)
      text_->assign(text);
    else
      text_ = std::make_unique<std::string>(text);
    return *this;
  }
  SparseText& operator=(const std::string& text) { return *this = std::string_view(text); }
  SparseText& operator=(const char* text) { return *this = std::string_view(text); }
  void assign(std::string_view text) { *this = text; }
  void clear() { text_.reset(); }

  bool empty() const { return !text_ || text_->empty(); }
  const std::string& str() const { return text_ ? *text_ : empty_text(); }
  std::string_view view() const { return str(); }
  operator const std::string&() const { return str(); }

  friend bool operator==(const SparseText& a, std::string_view b) { return a.view() == b; }

 private:
  static const std::string& empty_text() {
    static const std::string empty;
    return empty;
  }
  std::unique_ptr<std::string> text_;
};

}  // namespace mk
