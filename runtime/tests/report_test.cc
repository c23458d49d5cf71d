/*
 * Checks the text that the reporting functions build from the program name, a printf-style format
 * and an error number. The fixture installs a program name before each test and clears it
 * afterwards, because the name is shared by the whole process. Ordinary messages are captured from
 * stderr in place, while fatal ones end the process and so run in a child.
 */
#include "runtime/report.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/program_name.h"

namespace {

class Report : public testing::Test {
 protected:
  void SetUp() override { rt::set_program_name("/usr/bin/Tool.exe"); }
  void TearDown() override { rt::set_program_name(""); }
};

std::string error_output(int error, const char* format, const char* argument) {
  errno = error;
  testing::internal::CaptureStderr();
  rt::error_message(format, argument);
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errno, error) << "errno keeps its value";
  return text;
}

TEST_F(Report, ErrorMessageAddsTheErrorText) {
  struct Row {
    int error;
    const char* expected;
  };
  const Row rows[] = {
      {ENOENT, "tool: cannot open x.c: no such file or directory\n"},
      {EEXIST, "tool: cannot open x.c: already exists\n"},
      {0, "tool: cannot open x.c: error 0\n"},
      // A host error the table has no row for keeps the host's text.
      {ECONNREFUSED, "tool: cannot open x.c: Connection refused\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    EXPECT_EQ(error_output(row.error, "cannot open %s", "x.c"), row.expected);
  }
}

// An empty name drops the colon and the blank too, so the line starts with the message itself.
TEST_F(Report, WithoutProgramNameThereIsNoPrefix) {
  rt::set_program_name("");
  EXPECT_EQ(error_output(EACCES, "%s", "x"), "x: access denied\n");
}

std::string fatal_text(int error, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = rt::format_fatal_message(error, format, args);
  va_end(args);
  return text;
}

// A leading `!` asks for the error text, here that of ENOTDIR. Newlines at the end of the format
// are taken off first, so `!bad value %d\n` gets the error text on the same line.
TEST_F(Report, FatalTextEndsWithOneNewline) {
  struct Row {
    const char* format;
    const char* expected;
  };
  const Row rows[] = {
      {"bad value %d", "tool: bad value 7\n"},
      {"bad value %d\n\n", "tool: bad value 7\n"},
      {"!bad value %d", "tool: bad value 7: not a directory or path not found\n"},
      {"!bad value %d\n", "tool: bad value 7: not a directory or path not found\n"},
      {"", "tool: \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    EXPECT_EQ(fatal_text(ENOTDIR, row.format, 7), row.expected);
  }
}

// errno is set inside the statement because that block runs in the child.
TEST_F(Report, FatalMessageWritesAndExitsWithOne) {
  EXPECT_EXIT(
      {
        errno = ENOENT;
        rt::fatal_message("!cannot open %s", "makefile");
      },
      testing::ExitedWithCode(1), "^tool: cannot open makefile: no such file or directory\n$");
  EXPECT_EXIT(rt::fatal_message("stopped"), testing::ExitedWithCode(1), "^tool: stopped\n$");
}

}  // namespace
