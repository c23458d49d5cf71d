// The make dialog's build step, from control states to make's command line.
#include "cmdpanel/make_command_line.h"

#include <gtest/gtest.h>

#include "cmdpanel/command_buffer.h"

namespace cmdpanel {
namespace {

using namespace make_id;

// The first button of every group, as the dialog starts with nothing stored.
ControlState defaults() { return ControlState{{kDefaultMakefile, kExecute, kTerminate, kEnvBefore, kSmall}, {}}; }

// Starts from the defaults, clears, then sets, so an id in both lists ends up set. Radio groups
// are not enforced: a case that picks kLarge has to clear kSmall itself, or both stay checked. The
// texts replace the whole map.
ControlState with(std::initializer_list<int> set, std::initializer_list<int> clear = {},
                  std::map<int, std::string> text = {}) {
  ControlState s = defaults();
  for (int id : clear) s.checked.erase(id);
  for (int id : set) s.checked.insert(id);
  s.text = std::move(text);
  return s;
}

// One row of the table below. The message comes last with an empty default, so that rows expecting
// none can leave it out.
struct Case {
  const char* name;
  ControlState controls;
  bool shell_mode;
  BuildResult result;
  const char* program;
  const char* arguments;
  const char* message = "";
};

TEST(MakeCommandLine, BuildsProgramAndArgumentsInTheDialogsOrder) {
  // Arguments are compared blank for blank. The environment, error and update choices carry a
  // blank on both sides, hence the double ones in " -k  -n "; the other options have just one
  // after them, as in "-r -u ".
  const Case cases[] = {
      {"defaults", defaults(), true, BuildResult::ready, "makeq", " -S "},
      {"large -k -n targets, COMMAND.COM", with({kLarge, kContinueIndependent, kDisplayOnly}, {kSmall, kTerminate, kExecute}, {{kTargets, "all clean"}}),
       false, BuildResult::ready, "%ROOTDIR%\\bin\\make", " -k  -n all clean "},
      {"large in shell mode", with({kLarge}, {kSmall}), true, BuildResult::ready, "$ROOTDIR/bin/make", " -S "},
      // The example of cmdpanel(1): the words "$ROOTDIR/bin/make -k -n all clean".
      {"large -k -n targets in shell mode",
       with({kLarge, kContinueIndependent, kDisplayOnly}, {kSmall, kTerminate, kExecute}, {{kTargets, "all clean"}}),
       true, BuildResult::ready, "$ROOTDIR/bin/make", " -k  -n all clean "},
      {"extended", with({kExtended}, {kSmall}), true, BuildResult::ready, "$ROOTDIR/bin32/make", " -S "},
      {"extended, COMMAND.COM", with({kExtended}, {kSmall}), false, BuildResult::ready, "%ROOTDIR%\\bin32\\make", " -S "},
      {"no model chosen", with({}, {kSmall}), true, BuildResult::stopped, "", ""},
      {"every option in order",
       with({kBuiltinOnly, kProcessed, kVerbose, kSilent, kEnvNone, kExport, kIgnoreErrors, kTouch, kIgnoreRules,
             kUnconditional, kChangeDirectory, kOtherMakefile},
            {kEnvBefore, kTerminate, kExecute, kDefaultMakefile},
            {{kDirectory, "src"}, {kMakefileNames, "a.mk"}, {kTargets, "t"}}),
       true, BuildResult::ready, "makeq", "-V -p -v -s  -E -x  -i  -t -r -u -c src -f a.mk t "},
      {"environment after", with({kEnvAfter}, {kEnvBefore}), true, BuildResult::ready, "makeq", " -e  -S "},
      {"after-field lines, empty one skipped", with({}, {}, {{kDefinedAfter, "CC=gcc\n\n"}}), true, BuildResult::ready,
       "makeq", " -S  'CC=gcc' "},
      {"before-field alone", with({}, {}, {{kDefinedBefore, "A=1"}}), true, BuildResult::ready, "makeq",
       " -S  -D 'A=1' "},
      {"every before-line its own -D, after-lines first",
       with({}, {}, {{kDefinedBefore, "A=1\r\nB=2\n"}, {kDefinedAfter, "X=y"}}), true, BuildResult::ready, "makeq",
       " -S  'X=y'  -D 'A=1' -D 'B=2' "},
      {"a quote inside a definition survives the shell", with({}, {}, {{kDefinedAfter, "M=it's"}}), true,
       BuildResult::ready, "makeq", " -S  'M=it'\\''s' "},
      {"COMMAND.COM has no quote escapes", with({}, {}, {{kDefinedAfter, "M=it's"}}), false, BuildResult::ready,
       "makeq", " -S  'M=it's' "},
      {"before-field of blank lines adds no -D", with({}, {}, {{kDefinedBefore, "\n\n"}, {kTargets, "all"}}), true,
       BuildResult::ready, "makeq", " -S all "},
      {"-c with an empty directory", with({kChangeDirectory}, {}, {{kDirectory, "  "}}), true, BuildResult::stopped,
       "makeq", " -S ", kNeedDirectory},
      {"-f with an empty name", with({kOtherMakefile}, {kDefaultMakefile}, {{kTargets, "all"}}), true,
       BuildResult::stopped, "makeq", " -S ", kNeedMakefile},
      {"makefile names unused while Default is chosen", with({}, {}, {{kMakefileNames, "x.mk"}}), true,
       BuildResult::ready, "makeq", " -S "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCommand got = build_make_command(c.controls, c.shell_mode);
    // Stopped builds are compared in full as well: an empty directory leaves the " -S " built
    // before it and a message, while a missing model stops with program, arguments and message all
    // empty.
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.program, c.program);
    EXPECT_EQ(got.arguments, c.arguments);
    EXPECT_EQ(got.message, c.message);
  }
}

TEST(MakeCommandLine, LengthLimitOfEachMode) {
  // " -S " and the blank after the targets leave 126 - 5 characters of a DOS
  // command tail for the targets.
  struct {
    bool shell_mode;
    std::size_t target_length;
    BuildResult result;
  } rows[] = {
      {false, kDosCommandLength - 1 - 5, BuildResult::ready},
      {false, kDosCommandLength - 5, BuildResult::too_long},
      {true, kDosCommandLength, BuildResult::ready},
      {true, kShellCommandLength - 1 - 5, BuildResult::ready},
      {true, kShellCommandLength - 5, BuildResult::too_long},
  };
  // For COMMAND.COM 121 letters make 126 characters and pass, while 122 make 127 and are refused.
  // The middle row would be too long there but passes in shell mode, so the two limits cannot be
  // mixed up unnoticed.
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "shell " << row.shell_mode << ", targets of " << row.target_length);
    MakeCommand got = build_make_command(with({}, {}, {{kTargets, std::string(row.target_length, 't')}}), row.shell_mode);
    EXPECT_EQ(got.result, row.result);
    // Checked for the refused rows too: a build that is too long must not hand back arguments
    // beyond the limit.
    EXPECT_LE(got.arguments.size(), max_command_length(row.shell_mode) - 1);
  }
}

TEST(MakeCommandLine, RemembersEachControlAsItIsProcessedUntilTheBuildStops) {
  using Keys = std::vector<std::pair<std::string, int>>;
  // -f gets a name here because an empty one would stop the build, and the list is meant to run to
  // its last key.
  MakeCommand full = build_make_command(with({kLarge, kBuiltinOnly, kEnvNone, kDisplayOnly, kOtherMakefile},
                                             {kSmall, kEnvBefore, kExecute, kDefaultMakefile},
                                             {{kMakefileNames, "m"}}),
                                        true);
  // The order counts, as the vectors are compared element by element. A radio group is stored as
  // the position of its chosen button, counted from 0: kLarge gives Model 1, kEnvNone gives EnvOpt
  // 2 and kDisplayOnly gives Update 2. Check boxes are stored as 0 or 1, the unchecked ones
  // included.
  EXPECT_EQ(full.remembered, (Keys{{"Model", 1}, {"-BigV", 1}, {"-p", 0}, {"-v", 0}, {"-s", 0}, {"EnvOpt", 2},
                                   {"-x", 0}, {"Error", 0}, {"Update", 2}, {"-r", 0}, {"-u", 0}, {"-c", 0}, {"-f", 1}}));

  MakeCommand stopped = build_make_command(with({kChangeDirectory}), true);
  // kChangeDirectory without a directory stops the build, but its own state is recorded first. -f,
  // which comes after -c in the full list, is not reached.
  ASSERT_EQ(stopped.result, BuildResult::stopped);
  EXPECT_EQ(stopped.remembered.back(), (std::pair<std::string, int>{"-c", 1}));
}

}  // namespace
}  // namespace cmdpanel
