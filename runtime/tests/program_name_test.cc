/*
 * Checks how an invocation string becomes a program name: directories and a drive prefix go, the
 * extension goes and letters turn lower case, but a leading dot stays, so `.hidden` is kept whole.
 */
#include "runtime/program_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramName, DerivedFromInvocationName) {
  struct Row {
    const char* invocation;
    const char* name;
  };
  const Row rows[] = {
      {"C:\\BIN\\MAKE.EXE", "make"},   {"/usr/local/bin/unshrinkout", "unshrinkout"},
      {"chgscan", "chgscan"},          {"./Install.exe", "install"},
      {"a:prodinfo.com", "prodinfo"},  {".hidden", ".hidden"},
      {"dir/", ""},                    {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.invocation);
    EXPECT_EQ(rt::derive_program_name(row.invocation), row.name);
  }
}

}  // namespace
