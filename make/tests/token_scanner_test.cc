/*
 * Checks how Get_token cuts text into tokens under the delimiter sets that different parsers pass
 * to it. A token_cursor keeps the position between calls, and an empty token marks the end of the
 * text. The scanner writes NULs into the text while it works, so the tests also check that the
 * text is whole again afterwards.
 */
#include "make/token_scanner.h"

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace mk {
namespace {

// An empty delimiter string and a null one differ: the first splits at white space, the second
// returns the rest as one token, with leading blanks dropped and quotes kept. With group set, a
// delimiter character inside a name does not end it, as in x-y.
struct TokenCase {
  const char* text;
  const char* delimiters;  // nullptr: none
  bool group;
  std::vector<std::string> tokens;
};

std::vector<std::string> scan_all(MakeState& state, std::string text, const char* delimiters,
                                  bool group) {
  // The cursor works in the storage of this by-value copy, which has to outlive it.
  token_cursor cursor(text);
  std::vector<std::string> tokens;
  // The bound ends the loop even if the scanner never returned an empty token.
  for (int guard = 0; guard < 100; ++guard) {
    std::string_view token = Get_token(state, cursor, delimiters, group);
    if (token.empty()) break;
    // The token is copied because it is a view into text that the next call may change.
    tokens.emplace_back(token);
  }
  return tokens;
}

TEST(GetToken, SplitsAsEachParserNeeds) {
  const TokenCase cases[] = {
      {"a b\tc\nd", "", false, {"a", "b", "c", "d"}},
      {"", "", false, {}},
      {"   \t ", "", false, {}},
      // Quoted part followed directly by more text joins into one token.
      {"\"a b\"c", "=", false, {"a bc"}},
      {"\"a b\" c", "", false, {"a b", "c"}},
      {"a \"b c\":d", ":", false, {"a", "b c", ":", "d"}},
      {"\"\" a", "", false, {"a"}},
      {"\"a\"\"b\"", "", false, {"a\"\"b"}},
      {"\"x\"y \"z w\"", "", false, {"xy", "z w"}},
      // Macro assignments.
      {"CC=gcc", "=+:", false, {"CC", "=", "gcc"}},
      {"A += b c", "=+:", false, {"A", "+=", "b", "c"}},
      {"A=+x", "=+:", false, {"A", "=+", "x"}},
      {"X:=y", "=+:", false, {"X", ":=", "y"}},
      // Rule lines: only white space and the first delimiter end a name.
      {"a b::c", ":-^!|", true, {"a", "b", "::", "c"}},
      {"x-y :- z", ":-^!|", true, {"x-y", ":-", "z"}},
      {"-x: y", ":-^!|", true, {"-x", ":", "y"}},
      {"a :| b!c", ":-^!|", true, {"a", ":|", "b!c"}},
      // No delimiters: the rest of the text is one token.
      {"  .IF $(X) == y", nullptr, false, {".IF $(X) == y"}},
      {"\"x y\" z", nullptr, false, {"\"x y\" z"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    testing::CoreFixture f;
    EXPECT_EQ(scan_all(f.s(), c.text, c.delimiters, c.group), c.tokens);
  }
}

TEST(GetToken, RestGivesTheTextAfterTheLastToken) {
  testing::CoreFixture f;
  std::string text = "NAME = some value";
  token_cursor cursor(text);
  EXPECT_EQ(Get_token(f.s(), cursor, "=+:", false), "NAME");
  EXPECT_EQ(Get_token(f.s(), cursor, "=+:", false), "=");
  // The blank after the equals sign is still there: the cursor stops right behind the token and
  // skips white space on the next call.
  EXPECT_STREQ(cursor.rest(), " some value");
  EXPECT_EQ(text, "NAME = some value");  // every NUL was put back
}

TEST(GetToken, FatalErrors) {
  struct Case {
    const char* text;
    const char* delimiters;
    const char* message;
  } cases[] = {
      {"a \"bc", "", "make: Error -- Unmatched \"quote\n"},
      {"a", "1234567", "make: Error -- Internal error: 10 too small in Get_token()\n"},
  };
  // The first text lacks a closing quote. In the second the text is harmless, but seven delimiters
  // are one more than fit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::CoreFixture f;
    EXPECT_EQ(f.exit_status([&] { scan_all(f.s(), c.text, c.delimiters, false); }), 255);
    EXPECT_EQ(f.err.str(), c.message);
  }
}

TEST(GetToken, SixDelimitersStillFit) {
  testing::CoreFixture f;
  // None of the six digits occurs in the text, and the colon is no delimiter here, so the text
  // stays in one piece.
  EXPECT_EQ(scan_all(f.s(), "a:b", "123456", false), std::vector<std::string>({"a:b"}));
}

}  // namespace
}  // namespace mk
