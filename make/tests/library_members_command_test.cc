// make over libraries written by real tools: GNU ar archives, COFF objects
// and archives from the mingw-w64 binutils, OMF modules from nasm placed in
// a paged library, and libraries that are damaged or in no known format.
#include <ctime>
#include <string>
#include <vector>

#include "make/tests/library_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

constexpr long kBase = 1000000000;  // 9 Sep 2001, a round time for fixtures

class LibraryCommandTest : public MakeCommandTest {
 protected:
  // Runs a shell command line in the test directory; its output.
  std::string sh(const std::string& command) {
    test_support::RunOptions options;
    options.directory = dir;
    // ar prints dates in local time: UTC keeps the listings comparable.
    test_support::RunResult r = test_support::run_shell("export TZ=UTC0 && (" + command + ") 2>&1", options);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
    return r.out;
  }
  void set_time(const std::string& name, long seconds) { sh("touch -d @" + std::to_string(seconds) + " " + name); }
  static bool have(const char* tool) { return test_support::have_tool(tool); }
  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void write_bytes(const std::string& name, const Bytes& bytes) {
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  Bytes read_bytes(const std::string& name) {
    std::string text = read_text(dir / name);
    return Bytes(text.begin(), text.end());
  }
  // Member dates as `ar tv` prints them, one line per member.
  std::string ar_listing(const std::string& archive) { return sh("ar tv " + archive); }
};

TEST_F(LibraryCommandTest, ProgramIsRebuiltWhenAnObjectIsNewerThanItsCopyInTheLibrary) {
  write("x.c", "int x(void) { return 4; }\n");
  write("main.c", "int x(void);\nint main(void) { return x(); }\n");
  write("makefile",
        "prog : main.o libx.a(x_object_with_a_long_name.o)\n"
        "\tgcc -o prog main.o libx.a\n"
        "libx.a :\n"
        "\tar rcU $@ $?\n");
  sh("gcc -c -o x_object_with_a_long_name.o x.c && gcc -c main.c");
  set_time("x_object_with_a_long_name.o", kBase);
  sh("ar rcU libx.a x_object_with_a_long_name.o && gcc -o prog main.o libx.a");
  // The object changed after it was archived, and the library was changed
  // after that (so its file alone looks up to date).
  set_time("x.c main.c main.o", kBase - 100);
  set_time("x_object_with_a_long_name.o", kBase + 100);
  set_time("libx.a", kBase + 200);
  set_time("prog", kBase + 300);

  MakeRun first = run({});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "ar rcU libx.a x_object_with_a_long_name.o\n"
            "gcc -o prog main.o libx.a\n");
  EXPECT_EQ(first.err, "");
  EXPECT_NE(ar_listing("libx.a").find("Sep  9 01:48 2001 x_object_with_a_long_name.o"), std::string::npos)
      << ar_listing("libx.a");

  MakeRun second = run({});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, "`prog' is up to date\n");
}

TEST_F(LibraryCommandTest, SuffixRuleMakesMembersWithTheLibraryAsTarget) {
  write("x.c", "int x;\n");
  write("y.c", "int y;\n");
  write("makefile",
        ".SUFFIXES : .a .c\n"
        ".c.a :\n"
        "\tgcc -c $<\n"
        "\tar rcU $@ $%\n"
        "\t@echo stem=$* member=$% library=$@\n"
        "\t@rm $%\n"
        "lib.a : lib.a(x.o) lib.a(y.o)\n");
  MakeRun first = run({});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out,
            "gcc -c x.c\nar rcU lib.a x.o\nstem=x member=x.o library=lib.a\n"
            "gcc -c y.c\nar rcU lib.a y.o\nstem=y member=y.o library=lib.a\n");
  EXPECT_EQ(sh("ar t lib.a"), "x.o\ny.o\n");

  // The objects are gone: the members' dates inside lib.a decide.
  EXPECT_EQ(run({}).out, "`lib.a' is up to date\n");
  set_time("y.c", std::time(nullptr) + 1000);
  EXPECT_EQ(run({}).out, "gcc -c y.c\nar rcU lib.a y.o\nstem=y member=y.o library=lib.a\n");
}

TEST_F(LibraryCommandTest, SymbolIsResolvedToTheDefiningMemberOfACoffArchive) {
  if (!have("i686-w64-mingw32-as") || !have("i686-w64-mingw32-ar")) GTEST_SKIP() << "no mingw-w64 binutils";
  write("alpha.s", ".globl _alpha\n.text\n_alpha: ret\n");
  write("beta.s", ".globl _beta\n.text\n_beta: call _alpha\n ret\n");
  // beta.o comes first and only refers to _alpha.
  sh("i686-w64-mingw32-as -o beta.o beta.s && i686-w64-mingw32-as -o alpha.o alpha.s && "
     "i686-w64-mingw32-ar rcU lib.a beta.o alpha.o && rm alpha.o beta.o");
  write("makefile",
        "prog : lib.a((_alpha))\n"
        "\techo made $@\n");
  MakeRun r = run({"-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(">>> make: Mapped ((_alpha)) to lib.a(alpha.o)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(">>> checking for lib.a(alpha.o) - file exists\n"), std::string::npos);
  EXPECT_NE(r.out.find("made prog\n"), std::string::npos);
  EXPECT_EQ(r.err, "");

  // A symbol no member defines leaves a member that does not exist.
  write("makefile", "prog : lib.a((_gamma))\n\techo made $@\n");
  MakeRun missing = run({});
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.err,
            "make: Warning -- Cannot find member defining lib.a((_gamma))\n"
            "make: Error -- Don't know how to make _gamma\n");
}

TEST_F(LibraryCommandTest, NasmModulesInAPagedOmfLibraryGiveMembersAndSymbols) {
  if (!have("nasm")) GTEST_SKIP() << "no nasm";
  write("first.asm", "extern helper\nsegment code\n  call helper\n");
  write("second.asm", "global helper\nsegment code\nhelper: ret\n");
  sh("nasm -f obj -o first.o first.asm && nasm -f obj -o second.o second.asm");
  write_bytes("tools.lib", omf_library(32, {read_bytes("first.o"), read_bytes("second.o")}));
  set_time("tools.lib", kBase);
  write("makefile",
        "all : tools.lib((helper)) tools.lib(first.obj)\n"
        "\techo $?\n");
  MakeRun r = run({"-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(">>> make: Mapped ((helper)) to tools.lib(second.obj)\n"), std::string::npos) << r.out;
  // Modules without time comments carry the library file's time.
  EXPECT_NE(r.out.find("Time stamp of [first.obj] is now 1000000000\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(LibraryCommandTest, TouchChangesTheMemberDateInsideTheArchive) {
  write("x.c", "int x;\n");
  sh("gcc -c x.c");
  set_time("x.o", kBase);
  sh("ar rcU lib.a x.o && rm x.o");
  set_time("lib.a", kBase + 10);
  set_time("x.c", kBase + 20);
  write("makefile",
        "lib.a : lib.a(x.o)\n"
        "\tar rcU $@ $?\n"
        "x.o : x.c\n"
        "\tgcc -c x.c\n");
  std::string before = ar_listing("lib.a");
  ASSERT_NE(before.find("2001 x.o"), std::string::npos) << before;

  MakeRun r = run({"-t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "touch(lib.a(x.o))\n");
  EXPECT_EQ(r.err, "");
  std::string after = ar_listing("lib.a");
  EXPECT_EQ(after.find("2001 x.o"), std::string::npos) << after;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.o"));  // nothing was compiled

  // The member is now newer than its source: nothing left to do.
  MakeRun again = run({"-n"});
  EXPECT_EQ(again.out, "`lib.a' is up to date\n");
}

TEST_F(LibraryCommandTest, TouchRewritesTheOmfTimeStampCommentWithAValidChecksum) {
  OmfWriter module;
  module.header("A.OBJ").time_stamp(0, (10 << 9) | (1 << 5) | 1).modend();  // 1 Jan 1990
  write_bytes("a.lib", omf_library(16, {module.bytes}));
  write("a.asm", "");
  set_time("a.lib", kBase);
  set_time("a.asm", kBase + 10);
  write("makefile",
        "a.lib : a.lib(a.obj)\n"
        "a.obj : a.asm\n"
        "\tfalse\n");
  env["TZ"] = "UTC0";

  MakeRun r = run({"-t"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "touch(a.lib(a.obj))\n") << r.out;
  Bytes after = read_bytes("a.lib");
  ASSERT_EQ(after.size(), omf_library(16, {module.bytes}).size());
  EXPECT_TRUE(omf_checksums_valid(after, 16));
  // The DOS date: behind the first page, the module header (10 bytes), the
  // comment's type and length (3), its comment type and class (2) and the
  // DOS time (2). Its year now lies after 2020.
  const std::size_t date_at = 16 + 10 + 3 + 2 + 2;
  unsigned dos_date = after[date_at] | (after[date_at + 1] << 8);
  EXPECT_EQ(module.bytes[date_at - 16] | (module.bytes[date_at - 15] << 8), (10 << 9) | (1 << 5) | 1);
  EXPECT_GE(dos_date >> 9, 40u) << dos_date;
}

TEST_F(LibraryCommandTest, DeterministicArchiveWarnsOfTheEpoch) {
  write("x.c", "int x;\n");
  sh("gcc -c -o member_with_a_long_name.o x.c && ar rcD lib.a member_with_a_long_name.o && "
     "rm member_with_a_long_name.o");
  set_time("x.c", kBase - 10);
  set_time("lib.a", kBase);
  write("makefile",
        "lib.a : lib.a(member_with_a_long_name.o)\n"
        "\tar rcD $@ $?\n"
        "member_with_a_long_name.o : x.c\n"
        "\tgcc -c -o $@ x.c\n");
  // Dated 0, the member is older than its source: it is remade.
  MakeRun r = run({});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "make: Warning -- can't extract timestamp for member lib.a(member_with_a_long_name.o); "
            "using EPOCH\n");
  EXPECT_EQ(r.out,
            "gcc -c -o member_with_a_long_name.o x.c\n"
            "ar rcD lib.a member_with_a_long_name.o\n");

  // The global .SILENT keeps the warning back.
  sh("rm member_with_a_long_name.o");
  set_time("lib.a", kBase);
  write("makefile", ".SILENT :\n" + read_text(dir / "makefile"));
  MakeRun silent = run({});
  EXPECT_EQ(silent.status, 0);
  EXPECT_EQ(silent.err, "");
}

// Members of an archive made without real dates (Debian's ar by default)
// are dated 0: the library is remade each run, with one warning per member.
TEST_F(LibraryCommandTest, DeterministicArchiveWarnsOncePerMemberEachRun) {
  write("a.o", "a\n");
  write("b.o", "b\n");
  write("app", "");
  write("makefile",
        "app : lib.a\n\t@echo link\n"
        "lib.a .LIBRARY : a.o b.o\n\tar rcD $@ $?\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    MakeRun r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    if (round == 0) continue;
    EXPECT_EQ(count(r.err, "can't extract timestamp for member lib.a(a.o); using EPOCH"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "can't extract timestamp for member lib.a(b.o); using EPOCH"), 1u) << r.err;
    EXPECT_EQ(count(r.err, "\n"), 2u) << r.err;
  }
}

// ar U keeps each member's date in whole seconds: an object written 0.6 s
// into a second is not newer than its copy dated at the start of it.
TEST_F(LibraryCommandTest, MemberDatedInItsObjectsSecondIsUpToDate) {
  write("a.o", "a\n");
  set_file_time("a.o", kBase, 600'000'000);
  sh("ar rcU lib.a a.o");
  set_file_time("lib.a", kBase, 700'000'000);
  write("makefile", "lib.a .LIBRARY : a.o\n\tar rcU $@ $?\n");
  MakeRun same = run({});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "`lib.a' is up to date\n");
  // A second later the copy is old.
  set_file_time("a.o", kBase + 1, 100'000'000);
  MakeRun later = run({});
  EXPECT_EQ(later.out, "ar rcU lib.a a.o\n");
}

TEST_F(LibraryCommandTest, NoAutoDependAndPosixMakeTheMemberThePrerequisite) {
  write("x.c", "int x;\n");
  sh("gcc -c x.c && ar rcU lib.a x.o");
  struct Row {
    const char* header;
    const char* out;
  };
  const Row rows[] = {
      {"", "[lib.a]\n"},
      {".NOAUTODEPEND :\n", "[x.o]\n"},
      {".POSIX :\n", "[x.o]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    write("makefile", std::string(row.header) + "prog : lib.a(x.o)\n\t@echo [$^]\n");
    MakeRun r = run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, row.out);
  }
}

TEST_F(LibraryCommandTest, DamagedOrForeignLibrariesGiveTheLibraryMessages) {
  write("x.c", "int x;\n");
  sh("gcc -c x.c && ar rcU whole.a x.o && rm x.o");
  Bytes whole = read_bytes("whole.a");
  OmfWriter too_long;
  too_long.header("X.OBJ").record(0x88, Bytes(5000, 0)).modend();
  struct Row {
    const char* name;
    Bytes bytes;
    const char* out;
    const char* err;
    int status;
  };
  const Row rows[] = {
      // The member list ends early: the member is missing and gets remade.
      {"header cut short", Bytes(whole.begin(), whole.begin() + 40), "made x.o\nmade prog\n", "", 0},
      // The header is whole: the member is there, with its date.
      {"content cut short", Bytes(whole.begin(), whole.end() - 1), "made prog\n", "", 0},
      {"OMF record longer than 4096 bytes", omf_library(16, {too_long.bytes}), "made x.o\nmade prog\n", "", 0},
      {"neither format", Bytes{'j', 'u', 'n', 'k', '\n'}, "",
       "make: Error -- accessing lib.a(x.o): Invalid library format\n", 255},
  };
  write("makefile",
        ".POSIX :\n"
        "prog : lib.a(x.o)\n"
        "\t@echo made prog\n"
        "x.o :\n"
        "\t@echo made x.o\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write_bytes("lib.a", row.bytes);
    MakeRun r = run({});
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, row.out);
  }
  // Under -k the run goes on past the bad library.
  MakeRun k = run({"-k"});
  EXPECT_EQ(k.status, 0);
  EXPECT_EQ(k.err.find("make: Error -- accessing lib.a(x.o): Invalid library format\n"), 0u) << k.err;
  EXPECT_EQ(k.out, "made x.o\nmade prog\n");
}

}  // namespace
}  // namespace mk::testing
