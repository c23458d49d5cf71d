/*
 * Checks the text of messages and what happens after them. Formatting is tested alone; the rest
 * sets the MakeState fields that choose a prefix, silence a message or let make go on, then
 * compares the captured streams. Errors and warnings go to err, traces to out. A run that ends
 * throws MakeExit, which exit_status turns into a number.
 */
#include "make/diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core_fixture.h"
#include "make/records.h"

namespace mk {
namespace {

TEST(FormatMessage, MakesConversions) {
  struct Case {
    const char* format;
    // The width pads on the left: "(X:q)" has 5 characters, so %20S puts 15 blanks before it.
    std::string expected;
  } cases[] = {
      {"Illegal modifier (%C) in macro \"%20S\"", "Illegal modifier (q) in macro \"" + std::string(15, ' ') + "(X:q)\""},
      {"line too long: limit %d", "line too long: limit 2048"},
      {"100%% %s", "100% (X:q)"},
  };
  EXPECT_EQ(format_message(cases[0].format, {'q', "(X:q)"}), cases[0].expected);
  EXPECT_EQ(format_message(cases[1].format, {2048}), cases[1].expected);
  EXPECT_EQ(format_message(cases[2].format, {"(X:q)"}), cases[2].expected);
  // A long text is not cut by the width.
  EXPECT_EQ(format_message("[%5S]", {"abcdefgh"}), "[abcdefgh]");
}

TEST(Diagnostics, PrefixesWhileReadingAndSystemErrorForm) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  // Without this the first report_error would end the run.
  s.keep_going = true;
  report_error(s, "plain");
  s.include_depth = 1;
  s.current_file = "makefile";
  s.current_line = 12;
  report_error(s, "Badly specified macro");
  report_warning(s, "Macro `%S' cannot be redefined", "NULL");
  // Set directly before the call, because the leading "!" in the format, which is not printed,
  // asks for the system's text for errno.
  errno = 2;  // ENOENT
  report_error(s, "!file \"%S\"", "x.mk");
  EXPECT_EQ(f.err.str(),
            "make: Error -- plain\n"
            "make: makefile: line 12:  Error -- Badly specified macro\n"
            "make: makefile: line 12:  Warning -- Macro `NULL' cannot be redefined\n"
            "make: makefile: line 12:  Error -- file \"x.mk\": no such file or directory\n");
}

TEST(Diagnostics, ErrorStopsUnlessKeepGoingFatalAlwaysStops) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  int quits = 0;
  s.quit_handler = [&](MakeState&) { ++quits; };
  EXPECT_EQ(f.exit_status([&] { report_error(s, "e"); }), 255);
  s.keep_going = true;
  EXPECT_EQ(f.exit_status([&] { report_error(s, "e"); }), -1);
  EXPECT_EQ(f.exit_status([&] { report_fatal(s, "f"); }), 255);
  // Counts the first error and the fatal one; the error under keep_going returned without calling
  // the handler.
  EXPECT_EQ(quits, 2);
  // A quit handler that ends the run itself decides the status.
  s.quit_handler = [](MakeState&) { throw MakeExit{7}; };
  EXPECT_EQ(f.exit_status([&] { report_fatal(s, "f"); }), 7);
}

TEST(Diagnostics, WarningsAreSilencedByBuiltinsAndGlobalSilent) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  s.warnings_enabled = false;
  report_warning(s, "one");
  s.warnings_enabled = true;
  // Warnings are enabled again here, so the attribute alone must silence this one.
  s.global_attributes |= kAttrSilent;
  report_warning(s, "two");
  s.global_attributes = 0;
  report_warning(s, "three");
  EXPECT_EQ(f.err.str(), "make: Warning -- three\n");
}

TEST(Diagnostics, TraceOnlyWithVerboseAndItsPrefixes) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  trace(s, "hidden");
  s.verbose = true;
  trace(s, "Reading startup file '%S'", "/etc/startup.mk");
  s.importing_environment = true;
  trace(s, "Defined macro %S=%S", "HOME", "/root");
  // importing_environment is still set, but the file and line take precedence over the
  // "environment:" prefix.
  s.include_depth = 2;
  s.current_file = "a.mk";
  s.current_line = 3;
  trace(s, "Including file '%S'", "b.mk");
  EXPECT_EQ(f.out.str(),
            ">>> Reading startup file '/etc/startup.mk'\n"
            ">>> environment: Defined macro HOME=/root\n"
            ">>> a.mk: line 3:  Including file 'b.mk'\n");
  EXPECT_EQ(f.err.str(), "");
}

}  // namespace
}  // namespace mk
