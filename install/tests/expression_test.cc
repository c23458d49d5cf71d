/*
 * Checks the evaluator of C-like integer expressions, whose results wrap to 16 signed bits. A call
 * takes a text, a position that it moves forward and a set of variables that it may change. The
 * tests cover plain values, then assignments that build on one another, then the stop at a line
 * end.
 */
#include "install/expression.h"

#include <gtest/gtest.h>

namespace install {
namespace {

struct Case {
  const char* text;
  int value;
};

// 40000 becomes 40000 - 65536 = -25536, and 200 * 200 gives the same. Comparison binds tighter
// than "|", so "1 | 2 == 2" is 1 | 1. Division by zero and an unclosed parenthesis give 0, and a
// missing right operand counts as 0.
TEST(Expression, PrecedenceValuesAndNumbers) {
  const Case cases[] = {
      {"1 + 2 * 3", 7},          {"(1 + 2) * 3", 9},       {"-7 / 2", -3},
      {"-7 % 2", -1},            {"7 % -2", 1},            {"0x10 + 010", 24},
      {"0X1f", 31},              {"1 || 0", 1},            {"(1 || 0)", 1},
      {"0 && 5", 0},             {"2 && 5", 1},            {"6 | 1", 7},
      {"6 ^ 3", 5},              {"6 & 3", 2},             {"1 | 2 == 2", 1},
      {"3 == 3", 1},             {"3 != 3", 0},            {"2 < 3 == 1", 1},
      {"3 <= 3", 1},             {"4 >= 5", 0},            {"5 > 4 > 0", 1},
      {"1 - 2 - 3", -4},         {"12 / 2 / 3", 2},        {"!0", 1},
      {"!7", 0},                 {"~0", -1},               {"-+-4", 4},
      {"32767 + 1", -32768},     {"65536", 0},             {"40000", -25536},
      {"-32768 / -1", -32768},   {"200 * 200", -25536},    {"5 / 0", 0},
      {"5 % 0", 0},              {"(1 + 2", 0},            {"1 ||| 0", 1},
      {"1 &&& 0", 1},            {"\t 2 *\r 3 ", 6},       {"09", 0},
      {"1 +", 1},                {"# 5", 0},               {"1 2", 1},
      {"(3) * (2)", 6},          {"3 - -3", 6},            {"1 < 2 && 2 < 1 || 4", 1},
  };
  for (const Case& c : cases) {
    Variables variables;
    std::size_t pos = 0;
    EXPECT_EQ(evaluate(c.text, pos, variables), c.value) << c.text;
  }
}

// The runs share one set of variables, so their order matters: B is 3 * 2 + 1 = 7 because A was
// set before. Upper and lower case name the same variable.
TEST(Expression, VariablesAndChainedAssignments) {
  Variables v;
  auto run = [&v](std::string_view text) {
    std::size_t pos = 0;
    return evaluate(text, pos, v);
  };
  run("A = 3");
  EXPECT_EQ(v[Variables::number_of('A')], 3);
  run("B = a * 2 + 1");
  EXPECT_EQ(v[Variables::number_of('b')], 7);
  run("C = A == 3");
  EXPECT_EQ(v[Variables::number_of('C')], 1);
  EXPECT_EQ(run("x = y = 4 + 1"), 5);
  EXPECT_EQ(v[Variables::number_of('X')], 5);
  EXPECT_EQ(v[Variables::number_of('Y')], 5);
  run("DEBUG = 2");
  EXPECT_EQ(v[Variables::kDebug], 2);
  EXPECT_EQ(run("debug + 1"), 3);
  // "debugs" is the variable D followed by letters, not `debug`.
  EXPECT_EQ(run("debugs"), 0);
  // "==" is a comparison, not an assignment.
  EXPECT_EQ(run("A == 3"), 1);
  EXPECT_EQ(v[Variables::number_of('A')], 3);
  // Only a variable name may stand before "=".
  EXPECT_EQ(run("3 = 4"), 3);
}

// The position must stay on the newline, not past it, and the assignment on the second line must
// not run.
TEST(Expression, StaysOnItsLine) {
  Variables v;
  std::size_t pos = 0;
  std::string text = "1 +\nA = 5\n";
  EXPECT_EQ(evaluate(text, pos, v), 1);
  EXPECT_EQ(text[pos], '\n');
  EXPECT_EQ(v[Variables::number_of('A')], 0);
}

}  // namespace
}  // namespace install
