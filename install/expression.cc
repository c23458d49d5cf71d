/*
 * Evaluates script expressions while reading them, by recursive descent and without building a
 * tree. Each precedence level is one method that reads its operands through the next tighter
 * level, from assignment and "||" down to unary signs, numbers, variables and parentheses. The
 * levels share one read position, which belongs to the caller, and move it past what they accept.
 * Malformed input raises no error: a missing operand counts as 0, and reading stops at the first
 * character that fits no operator.
 */
#include "install/expression.h"

#include <cctype>

namespace install {
namespace {

// Keeps the low 16 bits and reads them as signed: 32767 + 1 gives -32768, and 40000 gives -25536.
std::int16_t to16(long value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Holds references to the caller's position and variables, so both change during parsing. The
// starting position must not lie beyond the end of the text.
class Parser {
 public:
  Parser(std::string_view text, std::size_t& pos, Variables& variables)
      : text_(text), pos_(pos), variables_(variables) {}

  // Tries "name =" first and, when that does not fit, goes back to the start and reads an ordinary
  // expression, so "a==5" compares. The value is stored after the right side is read: "a=a+1" uses
  // the old a, and "a=b=5" sets b, then a.
  std::int16_t assignment() {
    skip();
    std::size_t start = pos_;
    int number = scan_variable(text_, pos_);
    if (number >= 0) {
      skip();
      if (peek(0) == '=' && peek(1) != '=') {
        ++pos_;
        std::int16_t value = assignment();
        variables_[number] = value;
        return value;
      }
    }
    pos_ = start;
    return logical_or();
  }

  std::int16_t logical_or() {
    std::int16_t left = logical_and();
    while (pair('|')) {
      std::int16_t right = logical_and();  // both operands are always read
      left = (left != 0 || right != 0) ? 1 : 0;
    }
    return left;
  }

 private:
  // The '\0' past the end matches no operator, digit or blank, so the callers can look ahead
  // without checking the length.
  char peek(std::size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void skip() {
    while (peek(0) == ' ' || peek(0) == '\t' || peek(0) == '\r') ++pos_;
  }
  // Exactly two of c (a run of three is no operator).
  bool pair(char c) {
    skip();
    if (peek(0) == c && peek(1) == c && peek(2) != c) {
      pos_ += 2;
      return true;
    }
    return false;
  }
  // One c that does not start a pair (nor stands for "==" etc.).
  bool single(char c) {
    skip();
    if (peek(0) == c && peek(1) != c && peek(1) != '=') {
      ++pos_;
      return true;
    }
    return false;
  }
  bool exactly(std::string_view op) {
    skip();
    if (text_.substr(pos_, op.size()) != op) return false;
    pos_ += op.size();
    return true;
  }

  std::int16_t logical_and() {
    std::int16_t left = bit_or();
    while (pair('&')) {
      // The right side is read even when the left is 0; otherwise the position would stop before
      // it.
      std::int16_t right = bit_or();
      left = (left != 0 && right != 0) ? 1 : 0;
    }
    return left;
  }
  std::int16_t bit_or() {
    std::int16_t left = bit_xor();
    while (single('|')) left = to16(left | bit_xor());
    return left;
  }
  std::int16_t bit_xor() {
    std::int16_t left = bit_and();
    while (single('^')) left = to16(left ^ bit_and());
    return left;
  }
  std::int16_t bit_and() {
    std::int16_t left = equality();
    while (single('&')) left = to16(left & equality());
    return left;
  }
  std::int16_t equality() {
    std::int16_t left = relation();
    for (;;) {
      if (exactly("==")) left = left == relation() ? 1 : 0;
      else if (exactly("!=")) left = left != relation() ? 1 : 0;
      else return left;
    }
  }
  std::int16_t relation() {
    std::int16_t left = sum();
    for (;;) {
      // The two-character operators must be tried first, or "<=" would be taken as "<" with "="
      // left over. Chains go left to right: 3>2>1 is 1>1, which gives 0.
      if (exactly("<=")) left = left <= sum() ? 1 : 0;
      else if (exactly(">=")) left = left >= sum() ? 1 : 0;
      else if (exactly("<")) left = left < sum() ? 1 : 0;
      else if (exactly(">")) left = left > sum() ? 1 : 0;
      else return left;
    }
  }
  std::int16_t sum() {
    std::int16_t left = product();
    for (;;) {
      if (exactly("+")) left = to16(long{left} + product());
      else if (exactly("-")) left = to16(long{left} - product());
      else return left;
    }
  }
  std::int16_t product() {
    std::int16_t left = unary();
    for (;;) {
      char op = (skip(), peek(0));
      if (op != '*' && op != '/' && op != '%') return left;
      ++pos_;
      // Working in long keeps the steps from overflowing: 300*300 is 90000, cut to 24464, and
      // -32768/-1 is 32768, cut to -32768.
      long right = unary();
      // Division by zero gives 0; C's division truncates toward zero.
      if (op == '*') left = to16(long{left} * right);
      else if (right == 0) left = 0;
      else left = to16(op == '/' ? long{left} / right : long{left} % right);
    }
  }
  std::int16_t unary() {
    skip();
    switch (peek(0)) {
      case '!': ++pos_; return unary() == 0 ? 1 : 0;
      case '+': ++pos_; return unary();
      case '-': ++pos_; return to16(-long{unary()});
      case '~': ++pos_; return to16(~long{unary()});
      default: return primary();
    }
  }
  std::int16_t primary() {
    skip();
    char c = peek(0);
    if (c == '(') {
      ++pos_;
      std::int16_t value = logical_or();
      skip();
      // The value inside is dropped and the position stays where the parenthesis was expected.
      // "(a=3)" ends here too, because assignments are not read inside parentheses.
      if (peek(0) != ')') return 0;  // a missing closing parenthesis
      ++pos_;
      return value;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return number();
    int variable = scan_variable(text_, pos_);
    if (variable >= 0) return variables_[variable];
    if (c != '\0' && c != '\n') ++pos_;  // an operand that is nothing: 0
    return 0;
  }
  std::int16_t number() {
    unsigned long value = 0;
    unsigned base = 10;
    // "0x1F" is 31 and "010" is 8. Without a hex digit after it, "0x" reads as 0 and stops at the
    // x; "09" likewise stops at the 9.
    if (peek(0) == '0' && (peek(1) == 'x' || peek(1) == 'X') &&
        std::isxdigit(static_cast<unsigned char>(peek(2)))) {
      base = 16;
      pos_ += 2;
    } else if (peek(0) == '0') {
      base = 8;
    }
    for (;;) {
      char c = peek(0);
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
        digit = static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      else break;
      if (digit >= base) break;
      value = (value * base + digit) & 0xFFFF;  // cut to 16 bits as it grows
      ++pos_;
    }
    return to16(static_cast<long>(value));
  }

  std::string_view text_;
  std::size_t& pos_;
  Variables& variables_;
};

}  // namespace

int scan_variable(std::string_view text, std::size_t& pos) {
  std::size_t p = pos;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r')) ++p;
  static constexpr std::string_view kDebug = "debug";
  // The word is tried before the single letter, which would otherwise match its d. "debugger"
  // fails the test on the next character and falls through to the variable d.
  if (text.size() - p >= kDebug.size()) {
    bool same = true;
    for (std::size_t i = 0; i < kDebug.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text[p + i])) != kDebug[i]) same = false;
    if (same && (p + kDebug.size() == text.size() || !is_letter(text[p + kDebug.size()]))) {
      pos = p + kDebug.size();
      return Variables::kDebug;
    }
  }
  if (p < text.size() && is_letter(text[p])) {
    pos = p + 1;
    return Variables::number_of(text[p]);
  }
  return -1;
}

std::int16_t evaluate(std::string_view text, std::size_t& pos, Variables& variables) {
  return Parser(text, pos, variables).assignment();
}

std::int16_t evaluate_expression(std::string_view text, std::size_t& pos, Variables& variables) {
  return Parser(text, pos, variables).logical_or();
}

}  // namespace install
