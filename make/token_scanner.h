#pragma once
// Get_token: the token scanner every line parser uses. It works in place on
// a mutable NUL-terminated text: the character after each token is saved in
// the cursor and replaced by NUL, and put back by the next call.
#include <cstdint>
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

struct token_cursor {
  token_cursor() = default;
  explicit token_cursor(char* text) : position(text) {}
  explicit token_cursor(std::string& text) : position(text.data()) {}

  char* position = nullptr;  // next character to scan
  char saved = 0;            // the character overwritten by the last NUL
  std::uint16_t quote = 1;   // 0 right after a quoted token

  // Puts the saved character back and returns the rest of the text.
  char* rest();
};

// The next token, terminated in place, or "" at the end of the text.
// delimiters == nullptr: the whole rest of the text is one token; an empty
// set separates tokens by blanks, tabs and newlines only. With group set,
// only white space or the first delimiter ends an ordinary token.
std::string_view Get_token(MakeState& state, token_cursor& cursor, const char* delimiters,
                           bool group);

}  // namespace mk
